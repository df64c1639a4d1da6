#include "tests/platform/test_support.h"

#include "app/MenuItems.h"
#include "app/RecentFilesMenu.h"
#include "app/RegKeys.h"

#include <QAction>
#include <QFile>

#include <memory>
#include <vector>

namespace {

// A File menu's item array as a window keeps it: the four file items from index 9 and the
// separator at 13.
class RecentFilesMenuTest : public TempConfigTest {
protected:
    static constexpr int kFirst = 9;

    void SetUp() override
    {
        TempConfigTest::SetUp();
        for (int index = kFirst; index <= kFirst + 4; ++index) {
            actions_.push_back(std::make_unique<QAction>());
            items_[index] = actions_.back().get();
        }
    }

    QStringList listed(const kes::RecentFilesMenu& menu) const
    {
        QStringList paths;
        for (const auto& [key, path] : menu.files()) paths << path;
        return paths;
    }

    std::vector<bool> shown() const
    {
        std::vector<bool> flags;
        for (int index = kFirst; index <= kFirst + 4; ++index) flags.push_back(items_.at(index)->isVisible());
        return flags;
    }

    std::vector<std::unique_ptr<QAction>> actions_;
    kes::MenuItems items_;
};

TEST_F(RecentFilesMenuTest, AnOpenedOrSavedPathGoesFirstAndIsListedOnce)
{
    QStringList paths;
    for (const char* name : {"A.kes", "B.kes", "C.kes", "D.kes", "E.kes"}) paths << write_temp_file(name);
    const QString &a = paths[0], &b = paths[1], &c = paths[2], &d = paths[3], &e = paths[4];
    kes::RecentFilesMenu menu("\\files_nle", items_, kFirst, kes::RecentFilesMenu::OnceFull::KeepChanging);
    for (const QString& path : {d, c, b, a}) menu.add(path);
    EXPECT_EQ(listed(menu), (QStringList{a, b, c, d}));
    menu.add(c);
    EXPECT_EQ(listed(menu), (QStringList{c, a, b, d}));
    menu.add(temp_path("x/../C.kes"));  // the same file by another spelling
    EXPECT_EQ(listed(menu), (QStringList{c, a, b, d}));
    menu.add(e);
    EXPECT_EQ(listed(menu), (QStringList{e, c, a, b}));
    menu.add("");
    EXPECT_EQ(listed(menu), (QStringList{e, c, a, b}));

    // The list is the kind's: stored at once, and another window's list shows it as its menu opens.
    kes::RecentFilesMenu other("\\files_nle", items_, kFirst, kes::RecentFilesMenu::OnceFull::KeepChanging);
    other.show_in_menu();
    EXPECT_EQ(listed(other), (QStringList{e, c, a, b}));
    EXPECT_EQ(items_.at(kFirst)->text(), kes::recent_file_caption(1, e));
}

TEST_F(RecentFilesMenuTest, ItemsShowTheEntriesAndTheSeparatorOnlyWithAnEntry)
{
    kes::RecentFilesMenu menu("\\files_deq", items_, kFirst, kes::RecentFilesMenu::OnceFull::KeepChanging);
    menu.refresh();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false, false}));
    menu.add(write_temp_file("a.kes"));
    menu.add(write_temp_file("b.kes"));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false, true}));
}

TEST_F(RecentFilesMenuTest, AFrozenListStopsChangingItsItemsOnceFourWereShown)
{
    kes::RecentFilesMenu menu("\\files_leq", items_, kFirst, kes::RecentFilesMenu::OnceFull::Freeze);
    for (const char* name : {"1.kes", "2.kes", "3.kes", "4.kes"}) menu.add(write_temp_file(name));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true}));
    items_[kFirst + 3]->setVisible(false);  // only the freeze keeps refresh from showing it again
    menu.add(write_temp_file("5.kes"));
    EXPECT_FALSE(items_[kFirst + 3]->isVisible());
}

TEST_F(RecentFilesMenuTest, StoredListReloadsWithOnlyExistingFilesAndItemsOpenTheirEntry)
{
    const QString a = write_temp_file("a.kes");
    const QString b = write_temp_file("b.kes");
    {
        kes::RecentFilesMenu menu("\\files_opt", items_, kFirst, kes::RecentFilesMenu::OnceFull::KeepChanging);
        menu.add(b);
        menu.add(temp_path("gone.kes"));
        menu.add(a);
    }
    kes::RecentFilesMenu reloaded("\\files_opt", items_, kFirst, kes::RecentFilesMenu::OnceFull::KeepChanging);
    reloaded.load();
    EXPECT_EQ(listed(reloaded), (QStringList{a, b}));
    EXPECT_EQ(kes::reg_read_string(kes::kRegistryRoot + "\\files_opt", "3"), "");  // no third entry stored

    reloaded.show_in_menu();
    EXPECT_EQ(reloaded.path_for_item(kFirst + 1), b);
    ASSERT_TRUE(QFile::remove(b));
    EXPECT_EQ(reloaded.path_for_item(kFirst + 1), "");  // deleted since: nothing to open
    EXPECT_EQ(reloaded.path_for_item(kFirst + 2), "");  // no entry behind the item
    EXPECT_EQ(reloaded.path_for_item(kFirst - 1), "");  // not a file item
}

TEST(RecentFileCaption, LongPathsAreShortenedAroundTheirFirstFolder)
{
    struct Case {
        const char* path;
        const char* caption;
    };
    const Case cases[] = {
        {"/home/ann/a/b/cd.kes", "&1 /home/ann/a/b/cd.kes"},              // 20 characters: whole
        {"/home/ann/a/b/cde.kes", "&1 /home/.../cde.kes"},                 // 21 characters
        {"/home/ann/Documents/big.kes", "&1 /home/.../big.kes"},
        {"/Work/Problems/Year2/Pipe.kes", "&1 /Work/.../Pipe.kes"},         // letter case kept
        {"/a-rather-long-file-name.kes", "&1 /a-rather-long-file-name.kes"},  // shortening would not shorten
        {"/home/R&D/x.kes", "&1 /home/R&&D/x.kes"},                        // "&" shown, not a mnemonic
    };
    for (const Case& c : cases) EXPECT_EQ(kes::recent_file_caption(1, c.path), c.caption) << c.path;
}

}  // namespace
