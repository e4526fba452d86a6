// The trees' items hold their text and key themselves: every role the views, the tests and
// the screen readers ask for gives what a plain item with that text, tip and key would,
// and an edit through the item's own calls shows in the tree.

#include "ui/mainwindow/CHelpTreeItem.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A plain item as the trees made them before: text, the same text as its tip, the key.
QTreeWidgetItem* PlainItem(const QString& text, int key)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setToolTip(0, text);
    item->setData(0, CHelpTreeItem::kKeyRole, key);
    return item;
}

} // namespace

TEST(CHelpTreeItem, AnswersEveryRoleAsAPlainItemWithTheSameTextTipAndKey)
{
    struct Case
    {
        QString text;
        int key;
    };
    const Case cases[] = { { QStringLiteral("Help document number 5"), 599 }, { QStringLiteral("K10101"), 701 },
        { QString(), 99 }, { QStringLiteral("Ünïcödé 文档"), 1234500 } };
    constexpr int kRoles[] = { Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::StatusTipRole, Qt::WhatsThisRole,
        Qt::DecorationRole, Qt::FontRole, Qt::TextAlignmentRole, Qt::BackgroundRole, Qt::ForegroundRole,
        Qt::CheckStateRole, Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole, Qt::SizeHintRole,
        CHelpTreeItem::kKeyRole, CHelpTreeItem::kKeyRole + 1 };
    for (const Case& c : cases) {
        QTreeWidget tree;
        tree.setColumnCount(1);
        auto* own = new CHelpTreeItem(c.text, c.key);
        QTreeWidgetItem* plain = PlainItem(c.text, c.key);
        tree.addTopLevelItems({ own, plain });
        for (const int column : { 0, 1 }) {
            for (const int role : kRoles) {
                const QModelIndex ownIndex = tree.model()->index(0, 0).siblingAtColumn(column);
                const QModelIndex plainIndex = tree.model()->index(1, 0).siblingAtColumn(column);
                EXPECT_EQ(tree.model()->data(ownIndex, role), tree.model()->data(plainIndex, role))
                    << c.text.toStdString() << " column " << column << " role " << role;
                EXPECT_EQ(own->data(column, role), plain->data(column, role))
                    << c.text.toStdString() << " column " << column << " role " << role;
            }
        }
        EXPECT_EQ(own->text(0), c.text);
        EXPECT_EQ(own->toolTip(0), c.text);
        EXPECT_EQ(own->data(0, CHelpTreeItem::kKeyRole).toInt(), c.key);
        EXPECT_EQ(own->flags(), plain->flags());
    }
}

// Text and key set anew reach the tree's model, which tells its views; a tip set on its own
// takes the place of the text's.
TEST(CHelpTreeItem, EditsShowInTheTree)
{
    QTreeWidget tree;
    auto* item = new CHelpTreeItem(QStringLiteral("Five"), 599);
    tree.addTopLevelItem(item);
    QSignalSpy changed(tree.model(), &QAbstractItemModel::dataChanged);

    item->setText(0, QStringLiteral("Six"));
    EXPECT_EQ(tree.model()->data(tree.model()->index(0, 0)).toString(), "Six");
    EXPECT_EQ(item->toolTip(0), "Six");
    item->setData(0, CHelpTreeItem::kKeyRole, 699);
    EXPECT_EQ(tree.model()->data(tree.model()->index(0, 0), CHelpTreeItem::kKeyRole).toInt(), 699);
    EXPECT_EQ(changed.count(), 2);

    item->setToolTip(0, QStringLiteral("A tip of its own"));
    EXPECT_EQ(item->toolTip(0), "A tip of its own");
    EXPECT_EQ(item->text(0), "Six");
    EXPECT_EQ(changed.count(), 3);
}

// A screen reader reads a tree of these items as one of plain items: the same cells with the
// same names, descriptions and states, groups open or closed.
TEST(CHelpTreeItem, AScreenReaderReadsTheTreeAsOneOfPlainItems)
{
    auto fill = [](QTreeWidget& tree, bool own) {
        tree.setHeaderHidden(true);
        tree.setColumnCount(1);
        auto make = [own](const QString& text, int key) -> QTreeWidgetItem* {
            return own ? new CHelpTreeItem(text, key) : PlainItem(text, key);
        };
        for (int n = 5; n <= 7; ++n) {
            QTreeWidgetItem* group = make(QStringLiteral("Entry %1").arg(n), n * 100 + 99);
            group->addChild(make(QStringLiteral("K10100"), n * 100));
            group->addChild(make(QStringLiteral("K10101"), n * 100 + 1));
            tree.addTopLevelItem(group);
        }
        tree.topLevelItem(1)->setExpanded(true);
        tree.resize(300, 400);
        tree.show();
    };
    QTreeWidget ownTree;
    QTreeWidget plainTree;
    fill(ownTree, true);
    fill(plainTree, false);
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(&ownTree);
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(&plainTree);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(own->childCount(), plain->childCount());
    EXPECT_GE(own->childCount(), 5);
    for (int i = 0; i < own->childCount(); ++i) {
        QAccessibleInterface* a = own->child(i);
        QAccessibleInterface* b = plain->child(i);
        ASSERT_TRUE(a && b) << i;
        EXPECT_EQ(a->role(), b->role()) << i;
        for (const QAccessible::Text text : { QAccessible::Name, QAccessible::Description, QAccessible::Value })
            EXPECT_EQ(a->text(text), b->text(text)) << i << " text " << text;
        EXPECT_EQ(a->state().expanded, b->state().expanded) << i;
        EXPECT_EQ(a->state().collapsed, b->state().collapsed) << i;
    }
}
