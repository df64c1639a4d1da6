#include <gtest/gtest.h>

#include "app/RegKeys.h"
#include "app/SettingPlaces.h"
#include "app/basGeneral_Lib.h"
#include "app/frmInitials.h"
#include "tests/app/main_test_support.h"
#include "platform/SettingsStore.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

class FrmInitials : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        kes::register_settings_window_kind();  // in place of the stand-in
        main_window = shown_main_window();
    }

    // File > Setup, as the user opens it.
    kes::frmInitials& open_settings()
    {
        main_window->mnuFileItem_Click(11);
        QCoreApplication::processEvents();
        return kes::frmInitials::instance();
    }

    QTreeWidgetItem* choose(kes::frmInitials& w, const QString& key)
    {
        QTreeWidgetItem* node = w.node(key);
        EXPECT_NE(node, nullptr) << key.toStdString();
        if (!node) return nullptr;
        w.tvw->setCurrentItem(node);
        w.tvw_Click();
        return node;
    }

    static QString value_of(const QString& key)
    {
        return kes::variant_to_text(kes::get_item_from_settings(QStringLiteral("value"), key));
    }

    kes::frmMDIKestrane* main_window = nullptr;
};

// The whole tree with the defaults, depth first; each ". " is one level below the top.
const char* const kDefaultTree[] = {
    "General",
    ". Show status bar = True",
    ". Show background pictures = False",
    "Data table",
    ". Initial # Columns = 30",
    ". Initial # Rows = 300",
    "Graph",
    ". Use vertical gridlines = False",
    ". Use horizontal gridlines = False",
    ". Default marker size  = 40",
    ". Default title  = Graph Title",
    ". Default sub title  =  ",
    ". Query for save on close  = False",
    "Nonlinear equations",
    ". Fast Newton",
    ". . Tolerance total x = 1E-07",
    ". . Tolerance total f = 1E-07",
    ". . N Trial = 150",
    ". Safe Newton",
    ". . Max # of iterations = 150",
    ". . Tolerance f = 1E-07",
    ". . Tolerance min = 1E-07",
    ". . Tolerance x = 1E-07",
    ". Safe Broydn",
    ". . Max # of iterations = 150",
    ". . eps = 1E-07",
    ". . Tolerance f = 1E-07",
    ". . Tolerance x = 1E-07",
    ". . Tolerance min = 1E-07",
    ". Constr NLE",
    ". . Convergence tolerance = 1E-07",
    ". . Maximum number of iterations = 150",
    "Ordinary differential equations",
    ". RKF45",
    ". . Initial step size = 1E-06",
    ". . Truncation error tolerance = 1E-06",
    ". RKF56",
    ". . Initial step size = 1E-06",
    ". . Truncation error tolerance = 1E-06",
    ". BS",
    ". . Indep variable accuracy = 1E-05",
    ". . Initial step size = 0.001",
    ". . Minimum allowed stepsize = 1E-15",
    ". Stiff",
    ". . Indep variable accuracy = 1E-05",
    ". . Initial step size = 0.0001",
    ". . Minimum allowed stepsize = 1E-08",
    ". Stiff-BS",
    ". . Indep variable accuracy = 1E-05",
    ". . Initial step size / range = 0.001",
    ". . Minimum allowed stepsize / range = 1E-05",
    ". Intermediate data points = 100",
    "Regression",
    ". Nonlinear",
    ". . mrqmin",
    ". . . Max # iterations = 64",
    ". . . Tolerance = 0.0001",
    ". . LM",
    ". . . Max # iterations = 64",
};

QStringList tree_lines(const QTreeWidget& tree)
{
    QStringList lines;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
        QString prefix;
        for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) prefix += QStringLiteral(". ");
        lines << prefix + (*it)->text(0);
    }
    return lines;
}

TEST_F(FrmInitials, OpensAsItsOwnWindowWithTheWholeTreeCollapsed)
{
    EXPECT_FALSE(kes::settings_changed);
    kes::frmInitials& w = open_settings();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Kestrane Settings");
    EXPECT_EQ(w.parentWidget(), nullptr);
    EXPECT_TRUE(kes::settings_changed);
    EXPECT_EQ(&open_settings(), &w) << "one instance";

    QStringList expected;
    for (const char* line : kDefaultTree) expected << QLatin1String(line);
    EXPECT_EQ(tree_lines(*w.tvw), expected);
    EXPECT_EQ(w.tvw->topLevelItemCount(), 6);

    for (QTreeWidgetItemIterator it(w.tvw); *it; ++it) {
        const bool category = (*it)->childCount() > 0;
        EXPECT_FALSE((*it)->isExpanded());
        EXPECT_EQ(kes::frmInitials::node_image(**it), category ? "folder" : "data");
        EXPECT_FALSE((*it)->icon(0).isNull());
    }
    // Node keys match the table's without regard to letter case.
    ASSERT_NE(w.node("RKF45_h"), nullptr);
    EXPECT_EQ(w.node("RKF45_h")->parent(), w.node("RKF45"));
    EXPECT_EQ(w.node("mnewt_n")->text(0), "N Trial = 150");
    for (const char* hidden : {"opt_cg_MAXITER", "opt_cg_eps", "opt_qn_MAXITER", "opt_qn_eps", "rk5_eps", "rk5_h1",
                               "rk5_hmin"})
        EXPECT_EQ(w.node(QLatin1String(hidden)), nullptr) << hidden;

    EXPECT_TRUE(w.lblTree->isHidden());
    EXPECT_TRUE(w.lblEq->isHidden());
    EXPECT_TRUE(w.txtTreeData->isHidden());
    EXPECT_FALSE(w.cmdSet->isEnabled());
    EXPECT_FALSE(w.cmdRestore->isEnabled());
    EXPECT_TRUE(w.cmdRestoreAll->isEnabled());
}

// Every caption shows whole beside its value, clear of the buttons.
TEST_F(FrmInitials, EveryCaptionFitsItsLabel)
{
    kes::frmInitials& w = open_settings();
    QStringList keys;
    for (QTreeWidgetItemIterator it(w.tvw); *it; ++it)
        if (kes::frmInitials::node_image(**it) == QLatin1String("data")) keys << kes::frmInitials::node_key(**it);
    int settings = 0;
    for (const QString& key : keys) {
        choose(w, key);
        ++settings;
        const int needed = w.lblTree->fontMetrics().horizontalAdvance(w.lblTree->text());
        EXPECT_LE(needed, w.lblTree->contentsRect().width()) << w.lblTree->text().toStdString();
        EXPECT_GE(w.lblTree->height(), w.lblTree->sizeHint().height());
        EXPECT_FALSE(w.lblTree->geometry().intersects(w.cmdRestoreAll->geometry()));
        EXPECT_LE(w.lblTree->geometry().right(), w.lblEq->geometry().left());
    }
    EXPECT_EQ(settings, 41);
}

TEST_F(FrmInitials, LaidOutFromTheDesignTwips)
{
    kes::frmInitials& w = open_settings();
    // 15 twips to the pixel on the offscreen platform's 96 DPI.
    EXPECT_EQ(w.size(), QSize(480, 346));
    EXPECT_EQ(w.tvw->geometry(), QRect(8, 8, 465, 253));
    EXPECT_EQ(w.Frame1->geometry(), QRect(8, 264, 465, 77));
    // The buttons in a row, 7 pixels apart, each at least the design's width and wide enough
    // for the style to draw its text with its margins.
    int left = 8;
    for (const QPushButton* button : {w.cmdSet, w.cmdRestore, w.cmdRestoreAll}) {
        EXPECT_EQ(button->geometry().topLeft(), QPoint(left, 16)) << button->text().toStdString();
        EXPECT_EQ(button->height(), 25);
        EXPECT_GE(button->width(), 57);
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        left = button->geometry().right() + 1 + 7;
    }
    EXPECT_LE(w.cmdRestoreAll->geometry().right(), w.Frame1->contentsRect().right());
    EXPECT_EQ(w.txtTreeData->geometry(), QRect(356, 48, 101, 19));
    EXPECT_EQ(w.cmdSet->text(), "&Set");
    EXPECT_EQ(w.cmdRestore->text(), "&Restore");
    EXPECT_EQ(w.cmdRestoreAll->text(), "Reset &All");
    EXPECT_EQ(w.cmdRestoreAll->toolTip(), "Restore all values to default");
    EXPECT_EQ(w.lblEq->text(), "=");
    EXPECT_TRUE(w.lblTree->alignment() & Qt::AlignRight);
}

TEST_F(FrmInitials, ChoosingANodeShowsItsCaptionAndValue)
{
    kes::frmInitials& w = open_settings();
    choose(w, "table_rows");
    EXPECT_EQ(w.lblTree->text(), "Initial # Rows ");
    EXPECT_EQ(w.txtTreeData->text(), " 300");
    EXPECT_FALSE(w.lblTree->isHidden());
    EXPECT_FALSE(w.lblEq->isHidden());
    EXPECT_FALSE(w.txtTreeData->isHidden());
    EXPECT_TRUE(w.cmdSet->isEnabled());
    EXPECT_TRUE(w.cmdRestore->isEnabled());

    choose(w, "Graph_default_marker_size");
    EXPECT_EQ(w.lblTree->text(), "Default marker size  ");

    choose(w, "Graph");
    EXPECT_TRUE(w.lblTree->isHidden());
    EXPECT_TRUE(w.txtTreeData->isHidden());
    EXPECT_FALSE(w.cmdSet->isEnabled());
    EXPECT_FALSE(w.cmdRestore->isEnabled());

    // Moving with the keys shows the node reached, as a click does.
    w.tvw->setCurrentItem(w.node("cnle_tol"));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w.tvw, &up);
    EXPECT_EQ(w.lblTree->text(), "Convergence tolerance ");
    EXPECT_EQ(w.txtTreeData->text(), " 1E-07");
    EXPECT_TRUE(w.cmdSet->isEnabled());
}

// The nonlinear solvers' residual tolerances are shares of the size of each equation's terms: the
// window says so on their nodes and their value box, and not on settings whose captions say it all.
TEST_F(FrmInitials, ResidualTolerancesTellThatTheyAreRelativeToTheEquationsTerms)
{
    kes::frmInitials& w = open_settings();
    for (const char* key : {"newt_TOLF", "broydn_TOLF", "mnewt_tolf", "cnle_tol"}) {
        SCOPED_TRACE(key);
        const QTreeWidgetItem* node = choose(w, key);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->toolTip(0).contains("relative")) << node->toolTip(0).toStdString();
        EXPECT_TRUE(node->toolTip(0).contains("size of its equation's terms")) << node->toolTip(0).toStdString();
        EXPECT_EQ(w.txtTreeData->toolTip(), node->toolTip(0));
    }
    const QTreeWidgetItem* rows = choose(w, "table_rows");
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->toolTip(0).isEmpty());
    EXPECT_TRUE(w.txtTreeData->toolTip().isEmpty());
}

TEST_F(FrmInitials, FoldersOpenAndCloseWithTheirNodes)
{
    kes::frmInitials& w = open_settings();
    QTreeWidgetItem* nle = w.node("NLE");
    nle->setExpanded(true);
    EXPECT_EQ(kes::frmInitials::node_image(*nle), "folder_open");
    nle->setExpanded(false);
    EXPECT_EQ(kes::frmInitials::node_image(*nle), "folder");
}

// The view reports settings as expanded too: "*" opens everything below a category, "+" a
// setting itself. Settings keep their picture and still show their caption and value.
TEST_F(FrmInitials, KeysThatOpenNodesLeaveSettingsAsTheyAre)
{
    kes::frmInitials& w = open_settings();
    w.tvw->setCurrentItem(w.node("General"));
    kes::test::press_key(w.tvw, Qt::Key_Asterisk);
    EXPECT_TRUE(w.node("General")->isExpanded());
    EXPECT_EQ(kes::frmInitials::node_image(*w.node("General")), "folder_open");

    w.node("Data Table")->setExpanded(true);
    w.tvw->setCurrentItem(w.node("table_rows"));
    kes::test::press_key(w.tvw, Qt::Key_Plus);
    EXPECT_FALSE(w.lblTree->isHidden());
    EXPECT_EQ(w.lblTree->text(), "Initial # Rows ");
    EXPECT_TRUE(w.cmdSet->isEnabled());

    w.tvw->expandAll();
    for (QTreeWidgetItemIterator it(w.tvw); *it; ++it)
        EXPECT_EQ(kes::frmInitials::node_image(**it), (*it)->childCount() > 0 ? "folder_open" : "data")
            << (*it)->text(0).toStdString();
    choose(w, "general_show_status_bar");
    EXPECT_EQ(w.lblTree->text(), "Show status bar ");
    EXPECT_FALSE(w.txtTreeData->isHidden());
}

TEST_F(FrmInitials, SetChecksAndStoresTheEditedValue)
{
    const struct {
        const char* key;
        const char* typed;
        const char* message;  // empty: none
        kes::MsgIcon icon;
        const char* value;     // the setting's value afterwards
        const char* node_text; // the node afterwards
    } cases[] = {
        {"table_rows", "  450  ", "", kes::MsgIcon::None, "450", "Initial # Rows = 450"},
        {"table_rows", "700", "Value must be between 10 & 600", kes::MsgIcon::Exclamation, "300", "Initial # Rows = 300"},
        {"table_rows", "10", "", kes::MsgIcon::None, "10", "Initial # Rows = 10"},
        {"table_rows", "-20", "Value must be between 10 & 600", kes::MsgIcon::Exclamation, "300", "Initial # Rows = 300"},
        {"table_rows", "&H64", "", kes::MsgIcon::None, "100", "Initial # Rows = 100"},
        {"table_rows", "1e400", "Value must be between 10 & 600", kes::MsgIcon::Exclamation, "300",
         "Initial # Rows = 300"},  // beyond any double: outside the limits, not an overflow
        {"table_cols", "2.5", "Only integer input is allowed.", kes::MsgIcon::Critical, "30", "Initial # Columns = 30"},
        // A text that is not wholly a number is no value of a number setting, whatever it begins with.
        {"table_cols", "12 columns", "Only numeric input is allowed.\r<12 columns> is not a valid number.",
         kes::MsgIcon::Critical, "30", "Initial # Columns = 30"},
        {"table_cols", "1.2.3", "Only numeric input is allowed.\r<1.2.3> is not a valid number.",
         kes::MsgIcon::Critical, "30", "Initial # Columns = 30"},
        {"table_cols", "&O17", "", kes::MsgIcon::None, "15", "Initial # Columns = 15"},
        {"general_show_status_bar", "TRUE", "", kes::MsgIcon::None, "True", "Show status bar = True"},
        {"general_show_status_bar", " false ", "", kes::MsgIcon::None, "False", "Show status bar = False"},
        {"general_show_status_bar", "yes", "Only Boolean input is allowed. Please enter 'True' or 'False' only.",
         kes::MsgIcon::Critical, "True", "Show status bar = True"},
        {"newt_TOLF", "0.5", "Value must be between 0 & 0.1", kes::MsgIcon::Exclamation, "1E-07",
         "Tolerance f = 1E-07"},
        {"newt_TOLF", "1e-9", "", kes::MsgIcon::None, "1E-09", "Tolerance f = 1E-09"},
        {"newt_TOLF", "", "Only numeric input is allowed.", kes::MsgIcon::Critical, "1E-07", "Tolerance f = 1E-07"},
        {"newt_TOLF", "3,26", "Only numeric input is allowed.\r<3,26> is not a valid number. "
         "\"3,26\" has a decimal comma; numbers are written with a point: 3.26.", kes::MsgIcon::Critical,
         "1E-07", "Tolerance f = 1E-07"},
        {"newt_TOLF", " 2.5D-3 ", "", kes::MsgIcon::None, "0.0025", "Tolerance f = 0.0025"},
        {"newt_TOLF", "0.1", "", kes::MsgIcon::None, "0.1", "Tolerance f = 0.1"},
        {"Graph_default_title", "  Flash = drum ", "", kes::MsgIcon::None, "Flash = drum",
         "Default title  = Flash = drum"},
    };
    kes::frmInitials& w = open_settings();
    for (const auto& c : cases) {
        const QString key = QLatin1String(c.key);
        w.cmdRestoreAll_Click();
        dialogs.messages.clear();
        choose(w, key);
        w.txtTreeData->setText(QLatin1String(c.typed));
        w.cmdSet_Click();

        if (*c.message) {
            ASSERT_EQ(dialogs.messages.size(), 1u) << c.key << " " << c.typed;
            EXPECT_EQ(dialogs.messages[0].text, c.message) << c.typed;
            EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
            EXPECT_EQ(dialogs.messages[0].icon, c.icon) << c.typed;
            EXPECT_EQ(dialogs.messages[0].beep, c.icon == kes::MsgIcon::Exclamation) << c.typed;
        } else {
            EXPECT_TRUE(dialogs.messages.empty()) << c.key << " " << c.typed;
        }
        EXPECT_EQ(value_of(key), c.value) << c.key << " " << c.typed;
        EXPECT_EQ(w.node(key)->text(0), c.node_text) << c.typed;
        EXPECT_EQ(w.txtTreeData->text(), c.typed) << "the edit keeps what was typed";
    }
}

// A value typed into the box and Enter stores it as Set does, refusals included; the window
// closed afterwards keeps it. The keys go where the focus is after a click into the box.
TEST_F(FrmInitials, EnterInTheValueBoxSetsTheValue)
{
    const struct {
        const char* key;
        const char* typed;
        const char* message;  // empty: none
        const char* value;    // the setting's value afterwards
    } cases[] = {
        {"table_rows", "450", "", "450"},
        {"table_rows", "700", "Value must be between 10 & 600", "300"},
        {"general_show_background_pictures", "true", "", "True"},
        {"newt_TOLF", "1e-9", "", "1E-09"},
        {"newt_TOLF", "0,05", "Only numeric input is allowed.\r<0,05> is not a valid number. "
         "\"0,05\" has a decimal comma; numbers are written with a point: 0.05.", "1E-07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed);
        kes::frmInitials& w = open_settings();
        w.cmdRestoreAll_Click();
        dialogs.messages.clear();
        choose(w, QLatin1String(c.key));
        w.activateWindow();
        w.txtTreeData->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, w.txtTreeData);
        kes::test::press_key(focus, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        kes::test::type_text(focus, QLatin1String(c.typed));
        EXPECT_EQ(w.txtTreeData->text(), c.typed);
        kes::test::press_key(focus, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        EXPECT_EQ(kes::test::message_texts(dialogs), *c.message ? QStringList{c.message} : QStringList());
        w.close();
        EXPECT_EQ(value_of(QLatin1String(c.key)), c.value);
    }
}

TEST_F(FrmInitials, SetStoresTypedValues)
{
    kes::frmInitials& w = open_settings();
    choose(w, "table_rows");
    w.txtTreeData->setText(" 450 ");
    w.cmdSet_Click();
    EXPECT_EQ(kes::get_item_from_settings("value", "table_rows").typeId(), QMetaType::Int);
    choose(w, "BS_h1");
    w.txtTreeData->setText("0.05");
    w.cmdSet_Click();
    EXPECT_EQ(kes::get_item_from_settings("value", "BS_h1").typeId(), QMetaType::Double);
    choose(w, "Graph_ver_gridline");
    w.txtTreeData->setText("True");
    w.cmdSet_Click();
    EXPECT_EQ(kes::get_item_from_settings("value", "Graph_ver_gridline"), QVariant(true));

    // A choice in the tree edits the node chosen, and the text after its first "=".
    choose(w, "Graph_default_title");
    w.txtTreeData->setText("a = b");
    w.cmdSet_Click();
    choose(w, "Graph_default_title");
    EXPECT_EQ(w.txtTreeData->text(), " a = b");
}

TEST_F(FrmInitials, SetAndRestoreDoNothingWithoutASettingNode)
{
    kes::frmInitials& w = open_settings();
    choose(w, "table_rows");
    w.txtTreeData->setText("450");
    choose(w, "Data Table");
    w.cmdSet_Click();
    w.cmdRestore_Click();
    w.tvw->setCurrentItem(nullptr);
    w.cmdSet_Click();
    w.cmdRestore_Click();
    EXPECT_EQ(value_of("table_rows"), "300");
    EXPECT_EQ(w.node("Data Table")->text(0), "Data table");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FrmInitials, RestorePutsBackTheDefault)
{
    kes::frmInitials& w = open_settings();
    choose(w, "BS_h1");
    w.txtTreeData->setText("0.05");
    w.cmdSet_Click();
    ASSERT_EQ(w.node("BS_h1")->text(0), "Initial step size = 0.05");
    w.cmdRestore_Click();
    EXPECT_EQ(w.node("BS_h1")->text(0), "Initial step size = 0.001");
    EXPECT_EQ(w.txtTreeData->text(), " 0.001");
    EXPECT_EQ(value_of("BS_h1"), "0.001");
}

TEST_F(FrmInitials, ResetAllRestoresEveryDefaultAndKeepsTheEditControls)
{
    kes::frmInitials& w = open_settings();
    choose(w, "newt_TOLF");
    w.txtTreeData->setText("0.01");
    w.cmdSet_Click();
    choose(w, "table_rows");
    w.txtTreeData->setText("450");
    w.cmdSet_Click();
    kes::set_item_in_settings("value", "opt_cg_eps", 0.05);  // not in the tree

    w.cmdRestoreAll_Click();
    EXPECT_TRUE(dialogs.messages.empty()) << "no question";
    EXPECT_EQ(value_of("newt_TOLF"), "1E-07");
    EXPECT_EQ(value_of("table_rows"), "300");
    EXPECT_EQ(value_of("opt_cg_eps"), "1E-09");
    QStringList expected;
    for (const char* line : kDefaultTree) expected << QLatin1String(line);
    EXPECT_EQ(tree_lines(*w.tvw), expected);
    EXPECT_FALSE(w.txtTreeData->isHidden());
    EXPECT_EQ(w.txtTreeData->text(), "450");
    EXPECT_TRUE(w.cmdSet->isEnabled());
    EXPECT_TRUE(w.cmdRestore->isEnabled());
}

TEST_F(FrmInitials, ResetAllThenExitWritesEveryDefault)
{
    put_ini("[Software\\WinKstr\\settings\\table_cols]\nvalue=25\n");
    kes::init_settings(true);
    ASSERT_EQ(value_of("table_cols"), "25");
    kes::frmInitials& w = open_settings();
    w.cmdRestoreAll_Click();
    w.close();
    main_window->close();
    EXPECT_EQ(program_ends, 1);

    const kes::SettingsStore store;
    const auto saved = [&](const char* key) {
        return store.read(kes::kRegistryRoot + QStringLiteral("\\settings\\") + QLatin1String(key), "value");
    };
    EXPECT_EQ(saved("table_cols"), "30");
    EXPECT_EQ(saved("newt_TOLF"), "1E-07");
    EXPECT_EQ(saved("Graph_default_sub_title"), " ");
    int written = 0;
    for (std::size_t i = kes::kFirstSetting; i < kes::settings_table.size(); ++i)
        written += saved(kes::settings_table[i].key.toLatin1().constData()).isEmpty() ? 0 : 1;
    EXPECT_EQ(written, kes::kSettingCount);
}

TEST_F(FrmInitials, StatusBarFollowsTheSettingOnlyWhenTheWindowCloses)
{
    QStatusBar* bar = main_window->statusBar();
    ASSERT_FALSE(bar->isHidden());
    kes::frmInitials& w = open_settings();
    choose(w, "general_show_status_bar");
    w.txtTreeData->setText("False");
    w.cmdSet_Click();
    EXPECT_FALSE(bar->isHidden()) << "not before the window closes";
    w.close();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(kes::settings_changed) << "stays set for the rest of the run";

    kes::frmInitials& again = open_settings();
    choose(again, "general_show_status_bar");
    again.txtTreeData->setText("True");
    again.cmdSet_Click();
    again.close();
    EXPECT_FALSE(bar->isHidden());
}

TEST_F(FrmInitials, EveryOpeningBuildsTheTreeAfresh)
{
    kes::frmInitials& w = open_settings();
    choose(w, "table_rows");
    w.node("General")->setExpanded(true);
    w.close();
    kes::set_item_in_settings("value", "table_rows", 500);

    kes::frmInitials& again = open_settings();
    EXPECT_EQ(again.node("table_rows")->text(0), "Initial # Rows = 500");
    EXPECT_FALSE(again.node("General")->isExpanded());
    EXPECT_TRUE(again.txtTreeData->isHidden());
    EXPECT_FALSE(again.cmdSet->isEnabled());
}

// Where a setting is changed, named as the settings window shows it.
TEST(SetupPlace, NamesASettingByItsPlaceInTheSettingsWindow)
{
    EXPECT_EQ(kes::setting_place(QStringLiteral("newt_MAXITS")),
              "\"Max # of iterations\" under Nonlinear equations > Safe Newton in File > Setup");
    EXPECT_EQ(kes::setting_place(QStringLiteral("nonlinearreg_lm_maxiter")),
              "\"Max # iterations\" under Regression > Nonlinear > LM in File > Setup");
    EXPECT_EQ(kes::setting_place(QStringLiteral("BS_eps")),
              "\"Indep variable accuracy\" under Ordinary differential equations > BS in File > Setup");
    EXPECT_EQ(kes::setting_place(QStringLiteral("NLE")), QString());     // a category
    EXPECT_EQ(kes::setting_place(QStringLiteral("opt_cg_eps")), QString());  // not shown there
}

}  // namespace
