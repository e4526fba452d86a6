/*
 * A tree item that keeps the text and key of column 0 in members of its own and leaves other
 * columns and roles to the base class.
 */
#include "ui/mainwindow/CHelpTreeItem.h"

#include <utility>

CHelpTreeItem::CHelpTreeItem(QString text, int key)
    : QTreeWidgetItem(kType)
    , m_strText(std::move(text))
    , m_nKey(key)
{
}

QVariant CHelpTreeItem::data(int column, int role) const
{
    if (column == 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_strText;
        case Qt::ToolTipRole: {
            // A tip set on its own wins over the text.
            QVariant tip = QTreeWidgetItem::data(column, role);
            return tip.isValid() ? tip : QVariant(m_strText);
        }
        case kKeyRole:
            return m_nKey;
        default:
            break;
        }
    }
    return QTreeWidgetItem::data(column, role);
}

void CHelpTreeItem::setData(int column, int role, const QVariant& value)
{
    // Both roles share one string, so setting either changes what the other returns.
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        m_strText = value.toString();
        // The base class never sees this value, so the view learns of the change only through this
        // call.
        emitDataChanged();
    } else if (column == 0 && role == kKeyRole) {
        // A value that does not convert to a number becomes key 0.
        m_nKey = value.toInt();
        emitDataChanged();
    } else {
        QTreeWidgetItem::setData(column, role, value);
    }
}
