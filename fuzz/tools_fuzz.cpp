// The tools' data files beside the program, read as the unit converter and the table of constants
// read them: the first byte chooses the file (even: the units, odd: the constants), the rest is
// its bytes. The entries keep only what a tool can use (a unit's factor a finite number other
// than 0, its offset finite; every field without blanks at its ends). Then the tool's window opens
// on the file (offscreen, scripted dialogs): without an entry it says why; with entries its
// category list is the file's categories in order, each category shows its own entries, and the
// unit converter converts between any two units of a category to a number or says "Overflow".
#include "app/basGeneral_Lib.h"
#include "fuzz/FuzzSupport.h"
#include "platform/ProgramFolder.h"
#include "platform/TextFile.h"
#include "tools/ToolData.h"
#include "tools/frmConstant.h"
#include "tools/frmUni.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr int kMaxCategoriesShown = 6;
constexpr int kMaxUnitsConverted = 6;

bool trimmed(const QString& text) { return text == text.trimmed(); }

QStringList items(const QComboBox& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.itemText(i);
    return texts;
}

bool told_no_data(const kes::ScriptedDialogs& dialogs)
{
    return dialogs.messages.size() == 1 && dialogs.messages.front().text.endsWith(QLatin1String("This option cannot be continued."));
}

// The tool's window on the file: without an entry it says why; with entries it lists the file's
// categories in order, and choosing each (the first few) shows what check_category expects.
// A window whose file leaves lines out says so in one box as it opens (left_out_box); otherwise
// it opens without a word.
template <typename Window, typename Entry, typename CheckCategory>
void check_window(const std::vector<Entry>& entries, kes::ScriptedDialogs& dialogs, QComboBox* const Window::*categories,
                  void (Window::*choose)(), const CheckCategory& check_category, const QString& left_out_box = {})
{
    const auto window = std::make_unique<Window>();
    if (entries.empty()) {
        KES_CONTRACT(told_no_data(dialogs));
        return;
    }
    if (left_out_box.isEmpty()) {
        KES_CONTRACT(dialogs.messages.empty());
    } else {
        KES_CONTRACT(dialogs.messages.size() == 1 && dialogs.messages.front().text.startsWith(left_out_box));
        dialogs.messages.clear();
    }
    QComboBox& list = *(window.get()->*categories);
    KES_CONTRACT(items(list) == kes::category_runs(entries));
    for (int category = 0; category < std::min(list.count(), kMaxCategoriesShown); ++category) {
        list.setCurrentIndex(category);
        (window.get()->*choose)();
        check_category(*window, list.currentText());
    }
}

void check_units(const QStringList& lines, kes::ScriptedDialogs& dialogs)
{
    const std::vector<kes::UnitEntry> entries = kes::unit_entries_from_lines(lines);
    for (const kes::UnitEntry& entry : entries) {
        KES_CONTRACT(std::isfinite(entry.factor) && entry.factor != 0 && std::isfinite(entry.offset));
        KES_CONTRACT(trimmed(entry.category) && trimmed(entry.unit) && trimmed(entry.text));
    }
    // Both unit lists hold the category's units; a conversion gives a number or says "Overflow".
    check_window(entries, dialogs, &kes::frmUni::cmbTypeOfUnits, &kes::frmUni::cmbTypeOfUnits_Click,
                 [&](kes::frmUni& window, const QString& category) {
                     QStringList units;
                     for (const kes::UnitEntry& entry : entries)
                         if (entry.category == category) units << entry.unit;
                     KES_CONTRACT(items(*window.cmbUnitBefore) == units && items(*window.cmbUnitAfter) == units);
                     for (int to = 0; to < std::min(window.cmbUnitAfter->count(), kMaxUnitsConverted); ++to) {
                         window.cmbUnitAfter->setCurrentIndex(to);
                         emit window.cmbUnitAfter->activated(to);
                         window.txtNumToConvert->setText(QStringLiteral("1.5"));
                         dialogs.messages.clear();
                         window.cmdConvert_Click();
                         const QString result = window.txtResult->text();
                         KES_CONTRACT(result.isEmpty() == !dialogs.messages.empty());
                         if (result.isEmpty())
                             KES_CONTRACT(dialogs.messages.front().text == QLatin1String("Overflow"));
                         else
                             KES_CONTRACT(kes::is_numeric_text(result));
                     }
                 },
                 kes::unit_lines_left_out(lines).isEmpty() ? QString()
                                                           : QStringLiteral("Some units of cnvrtcfg.txt are left out:\r"));
}

void check_constants(const QStringList& lines, kes::ScriptedDialogs& dialogs)
{
    const std::vector<kes::ConstantEntry> entries = kes::constant_entries_from_lines(lines);
    for (const kes::ConstantEntry& entry : entries)
        KES_CONTRACT(trimmed(entry.category) && trimmed(entry.description) && trimmed(entry.value));
    // The list shows the category's entries: a description above its indented value.
    check_window(entries, dialogs, &kes::frmConstant::cmbConstType, &kes::frmConstant::cmbConstType_Click,
                 [&](kes::frmConstant& window, const QString& category) {
                     QStringList shown;
                     for (const kes::ConstantEntry& entry : entries) {
                         if (entry.category != category) continue;
                         if (!entry.description.isEmpty()) shown << entry.description;
                         shown << (entry.description.isEmpty() ? entry.value : QStringLiteral("    ") + entry.value);
                     }
                     QStringList listed;
                     for (int row = 0; row < window.lstConst->count(); ++row) listed << window.lstConst->item(row)->text();
                     KES_CONTRACT(listed == shown);
                 });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384) return 0;
    kes::ScriptedDialogs* dialogs = &kes::fuzz::window_harness_dialogs();
    static const bool folder_set = [] {
        kes::set_program_folder(kes::fuzz::temp_folder());
        return true;
    }();
    (void)folder_set;
    const bool units = data[0] % 2 == 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    kes::fuzz::written_file(QLatin1String(units ? kes::kUnitFileName : kes::kConstantFileName), bytes);
    const QStringList lines = kes::split_lines(kes::decode_text(bytes));
    dialogs->messages.clear();
    if (units)
        check_units(lines, *dialogs);
    else
        check_constants(lines, *dialogs);
    dialogs->messages.clear();
    QCoreApplication::sendPostedEvents();
    return 0;
}
