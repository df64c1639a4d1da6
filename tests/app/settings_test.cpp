#include "tests/platform/test_support.h"

#include "app/RegKeys.h"
#include "app/basGeneral_Lib.h"
#include "app/basSettings.h"
#include "platform/ScriptedDialogs.h"

#include <QMetaType>

namespace {

enum Kind { YesNo, Integer, Real, Text };

struct Expected {
    const char* key;
    Kind kind;
    QVariant value;
    double lo;
    double hi;
};

// The 48 settings in creation order, with their defaults and limits.
const std::vector<Expected>& expected_settings()
{
    static const std::vector<Expected> table = {
        {"general_show_status_bar", YesNo, true, 0, 0},
        {"general_show_background_pictures", YesNo, false, 0, 0},
        {"table_cols", Integer, 30, 2, 120},
        {"table_rows", Integer, 300, 10, 600},
        {"Graph_ver_gridline", YesNo, false, 0, 0},
        {"Graph_hor_gridline", YesNo, false, 0, 0},
        {"Graph_default_marker_size", Integer, 40, 30, 200},
        {"Graph_default_title", Text, QStringLiteral("Graph Title"), 0, 0},
        {"Graph_default_sub_title", Text, QStringLiteral(" "), 0, 0},
        {"Graph_query_unload_save", YesNo, false, 0, 0},
        {"mnewt_n", Integer, 150, 10, 300},
        {"mnewt_tolx", Real, 1e-7, 0, 0.1},
        {"mnewt_tolf", Real, 1e-7, 0, 0.1},
        {"newt_MAXITS", Integer, 150, 10, 300},
        {"newt_TOLF", Real, 1e-7, 0, 0.1},
        {"newt_TOLMIN", Real, 1e-7, 0, 0.1},
        {"newt_TOLX", Real, 1e-7, 0, 0.1},
        {"broydn_MAXITS", Integer, 150, 10, 300},
        {"broydn_EPS", Real, 1e-7, 0, 0.1},
        {"broydn_TOLF", Real, 1e-7, 0, 0.1},
        {"broydn_TOLX", Real, 1e-7, 0, 0.1},
        {"broydn_TOLMIN", Real, 1e-7, 0, 0.1},
        {"cnle_maxiter", Integer, 150, 10, 300},
        {"cnle_tol", Real, 1e-7, 0, 0.1},
        {"opt_cg_MAXITER", Integer, 100, 10, 300},
        {"opt_cg_eps", Real, 1e-9, 0, 0.1},
        {"opt_qn_MAXITER", Integer, 100, 10, 300},
        {"opt_qn_eps", Real, 1e-9, 0, 0.1},
        {"deq_Intermediate_data_points", Integer, 100, 20, 500},
        {"rkf45_h", Real, 1e-6, 0, 0.1},
        {"rkf45_tetol", Real, 1e-6, 0, 0.1},
        {"rkf56_h", Real, 1e-6, 0, 0.1},
        {"rkf56_tetol", Real, 1e-6, 0, 0.1},
        {"rk5_eps", Real, 1e-5, 0, 0.1},
        {"rk5_h1", Real, 1e-4, 0, 0.1},
        {"rk5_hmin", Real, 0, 0, 0.1},  // a float setting whose default is the whole number 0
        {"BS_eps", Real, 1e-5, 0, 0.1},
        {"BS_h1", Real, 0.001, 0, 0.1},
        {"BS_hmin", Real, 1e-15, 0, 0.1},
        {"stiff_eps", Real, 1e-5, 0, 0.1},
        {"stiff_h1", Real, 1e-4, 0, 0.1},
        {"stiff_hmin", Real, 1e-8, 0, 0.1},
        {"stiffBS_eps", Real, 1e-5, 0, 0.1},
        {"stiffBS_h1", Real, 0.001, 0, 0.1},
        {"stiffBS_hmin", Real, 1e-5, 0, 0.1},
        {"nonlinearreg_maxiter", Integer, 64, 10, 300},
        {"nonlinearreg_tol", Real, 1e-4, 0, 0.1},
        {"nonlinearreg_lm_maxiter", Integer, 64, 10, 300},
    };
    return table;
}

class SettingsTest : public TempConfigTest {
protected:
    void SetUp() override
    {
        TempConfigTest::SetUp();
        kes::settings_changed = false;
        kes::set_settings_failure_end([this] { ++endings_; });
    }
    void TearDown() override
    {
        kes::set_settings_failure_end({});
        TempConfigTest::TearDown();
    }

    static QString stored(const QString& key) { return kes::reg_read_string(kes::kRegistryRoot + "\\settings\\" + key, "value"); }

    kes::ScriptedDialogs dialogs_;
    int endings_ = 0;
};

TEST_F(SettingsTest, DefaultsLimitsAndOrder)
{
    kes::init_settings(false);
    const auto& expected = expected_settings();
    ASSERT_EQ(static_cast<int>(expected.size()), kes::kSettingCount);
    ASSERT_EQ(kes::settings_table.size(), std::size_t{kes::kFirstSetting + kes::kSettingCount});
    EXPECT_TRUE(kes::settings_table[1].key.isEmpty());
    EXPECT_FALSE(kes::settings_table[1].value.isValid());

    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const kes::setting_item& item = kes::settings_table[i + kes::kFirstSetting];
        SCOPED_TRACE(e.key);
        EXPECT_EQ(item.key, QLatin1String(e.key));
        EXPECT_EQ(item.value, e.value);
        EXPECT_EQ(item.value.typeId(), e.value.typeId());  // the typed default: bool, int, double or text
        EXPECT_EQ(item.default_value, e.value);
        EXPECT_EQ(item.minimum_value, QVariant(e.lo));
        EXPECT_EQ(item.maximum_value, QVariant(e.hi));
        EXPECT_EQ(item.is_boolean, e.kind == YesNo);
        EXPECT_EQ(item.is_integer, e.kind == Integer);
        EXPECT_EQ(item.is_string, e.kind == Text);
    }
    EXPECT_EQ(kes::settings_table[kes::kFirstSetting + 35].value.typeId(), QMetaType::Int);  // rk5_hmin
}

TEST_F(SettingsTest, LookupRules)
{
    kes::init_settings(false);
    EXPECT_EQ(kes::get_item_from_settings("value", "NEWT_maxits"), QVariant(150));
    EXPECT_EQ(kes::get_item_from_settings("Value", "newt_MAXITS"), QVariant(150));
    EXPECT_EQ(kes::get_item_from_settings("default_value", "rkf45_H"), QVariant(1e-6));
    EXPECT_EQ(kes::get_item_from_settings("minimum_value", "table_rows"), QVariant(10.0));
    EXPECT_EQ(kes::get_item_from_settings("maximum_value", "table_rows"), QVariant(600.0));
    EXPECT_EQ(kes::get_item_from_settings("is_integer", "table_rows"), QVariant(true));
    EXPECT_EQ(kes::get_item_from_settings("is_boolean", "table_rows"), QVariant(false));
    // A yes/no setting whose value is False is not "empty".
    EXPECT_EQ(kes::get_item_from_settings("value", "Graph_ver_gridline"), QVariant(false));
    // A text setting answers an unknown field with the empty text and no message.
    EXPECT_EQ(kes::get_item_from_settings("colour", "Graph_default_title"), QVariant(QString()));
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(endings_, 0);
}

TEST_F(SettingsTest, FailedLookupShowsTheCodeErrorBoxAndEndsTheProgram)
{
    kes::init_settings(false);
    struct Case {
        const char* item_type;
        const char* key;
    };
    // Only "value" is matched without regard to case; an unknown key; an unknown field of a
    // setting that is not text; the empty record that leads the table.
    const Case cases[] = {{"Default_Value", "newt_MAXITS"}, {"value", "no_such_key"}, {"colour", "table_cols"}, {"value", ""}};
    for (const Case& c : cases) {
        dialogs_.messages.clear();
        const int endings_before = endings_;
        const QVariant result = kes::get_item_from_settings(c.item_type, c.key);
        EXPECT_FALSE(result.isValid());
        EXPECT_EQ(endings_, endings_before + 1) << c.item_type << " " << c.key;
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        const kes::MessageBoxRequest& box = dialogs_.messages[0];
        EXPECT_EQ(box.text, QStringLiteral("Code Error !!! Please contact support with the following data:"
                                           "No item found in get_item_from_settings\ritem_type = ") +
                                c.item_type + "\rs_key = " + c.key);
        EXPECT_EQ(box.icon, kes::MsgIcon::Critical);
        EXPECT_EQ(box.title, "Kestrane 5");
    }
}

TEST_F(SettingsTest, FailedLookupEndsTheProgramByDefault)
{
    kes::init_settings(false);
    kes::set_settings_failure_end({});
    EXPECT_EXIT(kes::get_item_from_settings("value", "no_such_key"), ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

TEST_F(SettingsTest, SetItemMatchesLikeTheLookup)
{
    kes::init_settings(false);
    kes::set_item_in_settings("VALUE", "TABLE_COLS", 45);
    EXPECT_EQ(kes::get_item_from_settings("value", "table_cols"), QVariant(45));
    kes::set_item_in_settings("is_string", "table_cols", QStringLiteral("True"));
    EXPECT_EQ(kes::get_item_from_settings("is_string", "table_cols"), QVariant(true));
    kes::set_item_in_settings("Default_Value", "table_cols", 99);  // exact case only: ignored
    kes::set_item_in_settings("value", "no_such_key", 99);
    EXPECT_EQ(kes::get_item_from_settings("default_value", "table_cols"), QVariant(30));
}

TEST_F(SettingsTest, SavedTextsOverlayTheDefaultsAsText)
{
    put_ini("[Software\\WinKstr\\settings\\table_cols]\nvalue=25\n"
            "[Software\\WinKstr\\settings\\newt_TOLF]\nvalue= \n"
            "[Software\\WinKstr\\settings\\table_rows]\nvalue=\n"
            "[Software\\WinKstr\\settings\\TABLE_ROWS]\nvalue=500\n");
    kes::init_settings(true);
    EXPECT_EQ(kes::get_item_from_settings("value", "table_cols"), QVariant(QStringLiteral("25")));
    EXPECT_EQ(kes::get_item_from_settings("value", "newt_TOLF"), QVariant(1e-7));  // a blank is no number
    EXPECT_EQ(kes::get_item_from_settings("value", "table_rows"), QVariant(300));  // empty, and keys keep their case
    EXPECT_EQ(kes::get_item_from_settings("default_value", "table_cols"), QVariant(30));

    kes::init_settings(false);  // restore-all: defaults without reading the store
    EXPECT_EQ(kes::get_item_from_settings("value", "table_cols"), QVariant(30));
}

// A value the settings window could not have stored is ignored at start-up: the default stands,
// so no reader ever sees nonsense or a number beyond a double.
TEST_F(SettingsTest, StoredValuesThatAreNoValidValueKeepTheDefault)
{
    const struct {
        const char* key;
        QByteArray stored;
        QVariant expected;
    } cases[] = {
        {"table_cols", "banana", 30},
        {"table_cols", "25 columns", 30},
        {"table_cols", "2.5", 30},          // not whole
        {"table_cols", "121", 30},          // above the limit
        {"table_cols", " 120 ", QStringLiteral(" 120 ")},
        {"table_rows", "&H" + QByteArray(300, 'F'), 300},
        {"newt_TOLF", "1e999", 1e-7},
        {"newt_TOLF", "-1e-9", 1e-7},       // below the limit
        {"newt_TOLF", "1E-09", QStringLiteral("1E-09")},
        {"general_show_status_bar", "1e999", true},
        {"general_show_status_bar", "yes", true},
        {"general_show_status_bar", "FALSE", QStringLiteral("FALSE")},
        {"Graph_default_title", "1e999", QStringLiteral("1e999")},  // any text is a title
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + (" = " + c.stored.toStdString()));
        put_ini("[Software\\WinKstr\\settings\\" + QByteArray(c.key) + "]\nvalue=" + c.stored + "\n");
        kes::init_settings(true);
        EXPECT_EQ(kes::get_item_from_settings("value", QLatin1String(c.key)), c.expected);
        // Every reader's conversion of a number or yes/no survives what was loaded.
        if (QLatin1String(c.key) != QLatin1String("Graph_default_title")) {
            EXPECT_NO_THROW(kes::variant_to_double(kes::get_item_from_settings("value", QLatin1String(c.key))));
        }
    }
}

TEST_F(SettingsTest, ExitWritesEverySettingOnlyAfterTheSettingsWindowOpened)
{
    kes::init_settings(true);
    EXPECT_TRUE(kes::save_settings());
    EXPECT_FALSE(QFile::exists(ini()));  // unchanged run: nothing written

    kes::settings_changed = true;
    kes::set_item_in_settings("value", "Graph_default_title", QString());
    kes::set_item_in_settings("value", "table_rows", 450);
    ASSERT_TRUE(kes::save_settings());
    const auto& expected = expected_settings();
    for (const Expected& e : expected) EXPECT_FALSE(stored(e.key).isEmpty()) << e.key;
    EXPECT_EQ(stored("general_show_status_bar"), "True");
    EXPECT_EQ(stored("Graph_ver_gridline"), "False");
    EXPECT_EQ(stored("table_rows"), "450");
    EXPECT_EQ(stored("mnewt_tolx"), "1E-07");
    EXPECT_EQ(stored("BS_h1"), "0.001");
    EXPECT_EQ(stored("BS_hmin"), "1E-15");
    EXPECT_EQ(stored("rk5_hmin"), "0");
    EXPECT_EQ(stored("Graph_default_title"), " ");  // the empty text is stored as one blank
    EXPECT_EQ(stored("Graph_default_sub_title"), " ");

    // The next start-up reads the texts back.
    kes::init_settings(true);
    EXPECT_EQ(kes::get_item_from_settings("value", "table_rows"), QVariant(QStringLiteral("450")));
    EXPECT_EQ(kes::get_item_from_settings("value", "mnewt_tolx"), QVariant(QStringLiteral("1E-07")));
}

}  // namespace
