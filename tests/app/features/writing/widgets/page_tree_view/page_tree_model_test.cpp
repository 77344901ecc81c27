/*
 * Checks the tree edits that return changed node lists, and how the model turns each new list into
 * row signals. Trees are compared as text: one dump() walks a node list, the other walks the model
 * through its indexes, and both write the same format. The tests start from sample(), edit it with
 * the tree helpers and hand the result to apply(). Signal spies then show which rows were touched.
 */
#include "app/features/writing/widgets/page_tree_view/tree/page_tree_model.h"
#include "app/features/writing/widgets/page_tree_view/tree/tree_controller.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// "A[a1,a2*],B": keys, children in brackets, * for expanded.
TreeNode node(const QString &key, QList<TreeNode> children = {}, bool expanded = false)
{
    // The label is the key in upper case, "c1" giving "C1", which lets dump() leave out labels
    // that were not changed.
    TreeNode n = TreeNode::make(key, key.toUpper(), PageTreeNode(key), std::move(children));
    n.expanded = expanded;
    return n;
}

// Adds the label only where it differs from the upper-case key: g1 relabelled "Renamed" with two
// leaves reads "g1=Renamed[c1,c2]".
QString dump(const QList<TreeNode> &nodes)
{
    QStringList parts;
    for (const TreeNode &n : nodes) {
        QString s = n.key + (n.expanded ? QStringLiteral("*") : QString());
        if (n.label != n.key.toUpper())
            s += QLatin1Char('=') + n.label;
        if (!n.children.isEmpty())
            s += QLatin1Char('[') + dump(n.children) + QLatin1Char(']');
        parts.append(s);
    }
    return parts.join(QLatin1Char(','));
}

// Takes children from rowCount() and index() and labels from data(), not from the nodes, so a
// model whose indexes disagree with its nodes gives a different text.
QString dump(const PageTreeModel &model, const QModelIndex &parent = {})
{
    QStringList parts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const TreeNode *n = model.nodeAt(index);
        QString s = n->key + (n->expanded ? QStringLiteral("*") : QString());
        if (index.data().toString() != n->key.toUpper())
            s += QLatin1Char('=') + index.data().toString();
        if (model.rowCount(index) > 0)
            s += QLatin1Char('[') + dump(model, index) + QLatin1Char(']');
        parts.append(s);
    }
    return parts.join(QLatin1Char(','));
}

// Eight nodes on three levels, dumped as "s1[g1[c1,c2],p1],s2[p2],s3". Keys must stay unique,
// since the helpers and the model look nodes up by key.
QList<TreeNode> sample()
{
    return {node("s1", {node("g1", {node("c1"), node("c2")}), node("p1")}), node("s2", {node("p2")}), node("s3")};
}

} // namespace

TEST(TreeHelpers, EditOneNodeAndKeepTheRestShared)
{
    const QList<TreeNode> nodes = sample();

    ASSERT_NE(tree::find(nodes, "c2"), nullptr);
    EXPECT_EQ(tree::find(nodes, "c2")->label, "C2");
    EXPECT_EQ(tree::find(nodes, "missing"), nullptr);

    struct Case {
        const char *name;
        QList<TreeNode> result;
        QString expected;
    };
    TreeNode relabelled = *tree::find(nodes, "g1");
    relabelled.label = "Renamed";
    // Each result starts from the same nodes, which works because an edit returns a new list.
    // Expanding marks the target as well as its ancestors, so the leaf c1 gets a star too while
    // its sibling c2 does not.
    const Case cases[] = {
        {"replace keeps the children it carries", tree::replace(nodes, "g1", relabelled),
         "s1[g1=Renamed[c1,c2],p1],s2[p2],s3"},
        {"remove takes the children along", tree::remove(nodes, "g1"), "s1[p1],s2[p2],s3"},
        {"remove of a last child", tree::remove(nodes, "p2"), "s1[g1[c1,c2],p1],s2,s3"},
        {"add as last child at depth", tree::addLastChild(nodes, "g1", node("c3")), "s1[g1[c1,c2,c3],p1],s2[p2],s3"},
        {"add under a leaf", tree::addLastChild(nodes, "s3", node("p3")), "s1[g1[c1,c2],p1],s2[p2],s3[p3]"},
        {"expand to a deep node", tree::expandTo(nodes, "c1"), "s1*[g1*[c1*,c2],p1],s2[p2],s3"},
        {"unknown keys change nothing", tree::remove(tree::expandTo(nodes, "x"), "x"), "s1[g1[c1,c2],p1],s2[p2],s3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dump(c.result), c.expected) << c.name;

    // The expander follows the children.
    EXPECT_FALSE(tree::find(tree::remove(nodes, "p2"), "s2")->hasExpander);
    EXPECT_TRUE(tree::find(tree::addLastChild(nodes, "s3", node("p3")), "s3")->hasExpander);
    // g1 still has c2 once c1 is gone, so it keeps its expander, whereas s2 above lost its only
    // child.
    EXPECT_TRUE(tree::find(tree::remove(nodes, "c1"), "g1")->hasExpander);

    // Only the lists on the path are copied; the input is left as it was.
    const QList<TreeNode> changed = tree::replace(nodes, "c1", node("c1"));
    // The path to c1 runs through s1, so the child list of s2 is still the same storage while that
    // of s1 was copied. Reading with at() matters, as it does not detach a shared list.
    EXPECT_TRUE(sharesData(changed.at(1).children, nodes.at(1).children));
    EXPECT_FALSE(sharesData(changed.at(0).children, nodes.at(0).children));
    EXPECT_EQ(dump(nodes), "s1[g1[c1,c2],p1],s2[p2],s3");

    // Equality is by value, whatever is shared.
    EXPECT_TRUE(sameTreeList(sample(), nodes));
    EXPECT_FALSE(sameTreeList(tree::expandTo(nodes, "p2"), nodes));
}

TEST(PageTreeModel, AppliesEveryChangeAsRowChangesNeverAReset)
{
    PageTreeModel model;
    // Attached before the first apply(), so it checks the signals and indexes of every change; in
    // Fatal mode an inconsistency ends the run on the spot.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);

    QList<TreeNode> nodes = sample();
    model.apply(nodes);
    EXPECT_EQ(dump(model), dump(nodes));
    EXPECT_EQ(model.totalRows(), 8);

    // The lists are computed from the original nodes but applied one after another, so each
    // difference is taken from the step before. The second step drops g1, for example, and the
    // third has to bring it back while s2 goes.
    const QList<QList<TreeNode>> steps = {
        tree::replace(nodes, "p1", TreeNode::make("p1", "typed", PageTreeNode("p1"))),
        tree::remove(nodes, "g1"),
        tree::addLastChild(tree::remove(nodes, "s2"), "s3", node("p9")),
        // reordered, with an insert between kept rows and a removal
        {node("s3"), node("s4", {node("p4")}), node("s1", {node("p1"), node("g1", {node("c2")})})},
        {},
        sample(),
    };
    for (const auto &step : steps) {
        model.apply(step);
        EXPECT_EQ(dump(model), dump(step));
        // Looks up each key again after the change, because rows that moved or came back could
        // otherwise leave indexOf() pointing at an old place.
        for (const TreeNode &top : step)
            for (const QString &key : tree::subtreeKeys(top))
                EXPECT_EQ(model.nodeAt(model.indexOf(key))->key, key);
    }
    EXPECT_EQ(resets.count(), 0);
}

TEST(PageTreeModel, RelabelChangesOneRowAndSkipsSharedSubtrees)
{
    PageTreeModel model;
    const QList<TreeNode> nodes = sample();
    model.apply(nodes);
    // A persistent index follows its row through changes. Finding it equal to the index in the
    // signal shows that c2 was updated in place, not removed and inserted again.
    const QPersistentModelIndex c2 = model.indexOf("c2");

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    TreeNode relabelled = *tree::find(nodes, "c2");
    relabelled.label = "Chapter";
    model.apply(tree::replace(nodes, "c2", relabelled));

    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), QModelIndex(c2));
    EXPECT_EQ(c2.data().toString(), "Chapter");
    EXPECT_EQ(inserted.count() + removed.count(), 0);

    // Expansion changes are reported for the view to take over; a shared list is not walked.
    const auto expansions = model.apply(tree::expandTo(tree::replace(nodes, "c2", relabelled), "c2"));
    QStringList keys;
    for (const auto &e : expansions)
        keys.append(model.nodeAt(e.index)->key + (e.expanded ? "+" : "-"));
    EXPECT_EQ(keys, QStringList({"s1+", "g1+", "c2+"}));
    // An equal tree built afresh reports nothing, so expansions already handed over are not
    // reported twice.
    EXPECT_TRUE(model.apply(tree::expandTo(tree::replace(nodes, "c2", relabelled), "c2")).isEmpty());
}

// The model remembers the selected key even while no row carries it: p2 disappears and returns
// selected without a second setSelectedKey().
TEST(PageTreeModel, SelectionFollowsTheKey)
{
    PageTreeModel model;
    model.apply(sample());
    model.setSelectedKey("p2");
    EXPECT_TRUE(model.indexOf("p2").data(PageTreeModel::SelectedRole).toBool());
    model.apply(tree::remove(sample(), "p2"));
    EXPECT_FALSE(model.indexOf("p2").isValid());
    model.apply(sample());
    EXPECT_TRUE(model.indexOf("p2").data(PageTreeModel::SelectedRole).toBool());
}
