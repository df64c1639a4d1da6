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

TEST_F(RecentFilesMenuTest, ReopeningSwapsWithTheFirstAndANewFileMovesTheOthersDown)
{
    kes::RecentFilesMenu menu("\\files_nle", items_, kFirst, kes::RecentFilesMenu::OnceFull::KeepChanging);
    for (const char* path : {"D", "C", "B", "A"}) menu.add(path);
    EXPECT_EQ(listed(menu), (QStringList{"A", "B", "C", "D"}));
    menu.add("C");
    EXPECT_EQ(listed(menu), (QStringList{"C", "B", "A", "D"}));
    menu.add("C");
    EXPECT_EQ(listed(menu), (QStringList{"C", "B", "A", "D"}));
    menu.add("E");
    EXPECT_EQ(listed(menu), (QStringList{"E", "C", "B", "A"}));
    menu.add("");
    EXPECT_EQ(listed(menu).size(), 4);
}

TEST_F(RecentFilesMenuTest, ItemsShowTheEntriesAndTheSeparatorOnlyWithAnEntry)
{
    kes::RecentFilesMenu menu("\\files_deq", items_, kFirst, kes::RecentFilesMenu::OnceFull::KeepChanging);
    menu.refresh();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false, false}));
    menu.add("/a.kes");
    menu.add("/b.kes");
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false, true}));
}

TEST_F(RecentFilesMenuTest, AFrozenListStopsChangingItsItemsOnceFourWereShown)
{
    kes::RecentFilesMenu menu("\\files_leq", items_, kFirst, kes::RecentFilesMenu::OnceFull::Freeze);
    for (const char* path : {"/1", "/2", "/3", "/4"}) menu.add(path);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true}));
    items_[kFirst + 3]->setVisible(false);  // only the freeze keeps refresh from showing it again
    menu.add("/5");
    EXPECT_FALSE(items_[kFirst + 3]->isVisible());
}

TEST_F(RecentFilesMenuTest, SavedListReloadsWithOnlyExistingFilesAndItemsOpenTheirEntry)
{
    const QString a = write_temp_file("a.kes");
    const QString b = write_temp_file("b.kes");
    {
        kes::RecentFilesMenu menu("\\files_opt", items_, kFirst, kes::RecentFilesMenu::OnceFull::KeepChanging);
        menu.add(b);
        menu.add(temp_path("gone.kes"));
        menu.add(a);
        menu.save();
    }
    kes::RecentFilesMenu reloaded("\\files_opt", items_, kFirst, kes::RecentFilesMenu::OnceFull::KeepChanging);
    reloaded.load();
    EXPECT_EQ(listed(reloaded), (QStringList{a, b}));

    reloaded.write_captions();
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
