#pragma once

// An item of the help-file trees: its text (also its tip, shown where the tree cuts it
// short) and its help key. Both are held by the item itself rather than in the item's
// table of roles, so that a tree of tens of thousands of items costs one allocation an
// item instead of several.

#include <QString>
#include <QTreeWidgetItem>

class CHelpTreeItem final : public QTreeWidgetItem
{
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    // The role of the help key.
    static constexpr int kKeyRole = Qt::UserRole;

    CHelpTreeItem(QString text, int key);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

private:
    QString m_strText;
    int m_nKey;
};
