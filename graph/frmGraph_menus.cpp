// The graph window's menus and their commands, the popup menu, and the mouse on its boxes.

#include "graph/frmGraph.h"

#include "app/BoxRefusal.h"
#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/frmAbout.h"
#include "app/frmMDIKestrane.h"
#include "expr/RuntimeError.h"
#include "graph/GraphDrawing.h"
#include "graph/GraphPicture.h"
#include "graph/GraphRanges.h"
#include "platform/Beep.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"
#include "platform/PagePicture.h"
#include "platform/TextPrinter.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>

namespace kes {

namespace {

// The code carried by the RuntimeError that print_picture throws when a painter cannot begin on
// the printer; the guard around mnuG_Click then shows it.
constexpr int kPrinterError = 482;

// A refused number: the beep and the box that says so, and what the answer holds when it is no
// number.
void data_input_not_legal(const QString& answer)
{
    // The refusal text joins the fixed message with whatever field_number_refusal makes of the
    // answer, so an answer that is not a number is named in the box.
    MessageBoxRequest request;
    request.text = field_number_refusal(QStringLiteral("Data input not legal !"), answer);
    request.title = QStringLiteral("Kestrane GUIDE");
    request.icon = MsgIcon::Exclamation;
    // The beep comes with the box. The callers' validators return false right after this, so the
    // question is asked again.
    request.beep = true;
    dialogs().message_box(request);
}

// Runs a command; a failure it does not handle itself is shown in the "Error" box.
template <typename Command>
void guarded(Command&& command)
{
    // Only std::exception and its subclasses are caught here; anything else still leaves the
    // command. After a failure the command stops where it threw, and nothing after the throw runs.
    try {
        command();
    } catch (const std::exception& failure) {
        msg_box(QString::fromUtf8(failure.what()), MsgIcon::Critical, QStringLiteral("Error"));
    }
}

}  // namespace

// ---- Building

void frmGraph::build_menus()
{
    // Each item calls its handler with the index it was added under, and the handlers switch on
    // that index. Gaps in an array, such as indices 6 to 13 of the Graph menu, simply have no
    // item.
    const auto add = [this](QMenu* menu, MenuItems& items, int index, const QString& caption, auto handler,
                            const QKeySequence& shortcut = {}) {
        // The lambda keeps a pointer to the array, not a copy, so menu_item finds the action at
        // the moment it is triggered.
        MenuItems* array = &items;
        return add_menu_item(
            this, menu, items, index, caption,
            [this, handler, array](int i) {
                // A check mark is the command's to flip: the flip Qt made on its own is undone first.
                QAction* item = menu_item(*array, i);
                // Qt flips a checkable action before triggered fires. After this undo, the handler
                // sees the mark as it was before the click, which set_flag_from_mark relies on to
                // compute the new state.
                if (item->isCheckable()) item->setChecked(!item->isChecked());
                (this->*handler)(i);
            },
            shortcut);
    };
    // Separators take an index of their own in the array, which keeps the numbering of the items
    // after them.
    const auto separator = add_menu_separator;
    const auto submenu = [](QMenu* menu, MenuItems& items, int index, const QString& caption) {
        QMenu* sub = menu->addMenu(caption);
        // The submenu's own action is stored in the parent's array at its index, so the submenu
        // can be looked up like any other item.
        items[index] = sub->menuAction();
        return sub;
    };
    // Used for the Title and Sub Title submenu commands, whose handlers take no index and whose
    // actions are kept in named members.
    const auto single = [this](QMenu* menu, const QString& caption, void (frmGraph::*handler)()) {
        QAction* item = menu->addAction(caption);
        connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return item;
    };
    // Sets the starting mark when the menu is built. file_open and the handlers change it later.
    const auto checkable = [](QAction* item, bool checked) {
        item->setCheckable(true);
        item->setChecked(checked);
    };

    const auto g = &frmGraph::mnuG_Click;
    // The Graph menu's indices are what mnuG_Click switches on: 0 Refresh, 1 Print, 2 Copy, 3
    // Save, 4 Save As, 14 Close, 15 Close All, 17 Exit.
    add(mnuGraphHeader, g_items_, 0, QStringLiteral("&Refresh"), g);
    add(mnuGraphHeader, g_items_, 1, QStringLiteral("&Print"), g, QKeySequence(Qt::CTRL | Qt::Key_P));
    add(mnuGraphHeader, g_items_, 2, QStringLiteral("Copy"), g, QKeySequence(Qt::CTRL | Qt::Key_C));
    add(mnuGraphHeader, g_items_, 3, QStringLiteral("&Save"), g, QKeySequence(Qt::CTRL | Qt::Key_S));
    add(mnuGraphHeader, g_items_, 4, QStringLiteral("Save &As..."), g);
    separator(mnuGraphHeader, g_items_, 5);
    // Close takes the desktop's keys for closing a document, Ctrl+W and Ctrl+F4; never Ctrl+X,
    // which every user knows as Cut (beside Ctrl+C, Copy).
    add(mnuGraphHeader, g_items_, 14, QStringLiteral("&Close"), g, QKeySequence(Qt::CTRL | Qt::Key_W))
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
    add(mnuGraphHeader, g_items_, 15, QStringLiteral("Close All"), g);
    separator(mnuGraphHeader, g_items_, 16);
    add(mnuGraphHeader, g_items_, 17, QStringLiteral("E&xit"), g);
    // Runs each time the menu opens, so the Save state is always current when the menu is seen.
    connect(mnuGraphHeader, &QMenu::aboutToShow, this, &frmGraph::mnuGraphHeader_Click);

    const auto format = &frmGraph::mnuFormatItem_Click;
    // Format index 1 holds the Title submenu and index 2 the Sub Title one. Items 4 to 7 are the
    // commands mnuFormatItem_Click handles.
    QMenu* title = submenu(mnuFormat, format_items_, 1, QStringLiteral("&Title"));
    mnuInsertTitle = single(title, QStringLiteral("Change..."), &frmGraph::mnuInsertTitle_Click);
    mnuRemoveTitle = single(title, QStringLiteral("Remove"), &frmGraph::mnuRemoveTitle_Click);
    QMenu* subtitle = submenu(mnuFormat, format_items_, 2, QStringLiteral("S&ub Title"));
    mnuInsertSubTitle = single(subtitle, QStringLiteral("Change..."), &frmGraph::mnuInsertSubTitle_Click);
    mnuRemoveSubTitle = single(subtitle, QStringLiteral("Remove"), &frmGraph::mnuRemoveSubTitle_Click);
    separator(mnuFormat, format_items_, 3);
    add(mnuFormat, format_items_, 4, QStringLiteral("Marker Si&ze..."), format);
    add(mnuFormat, format_items_, 5, QStringLiteral("Title Font..."), format);
    add(mnuFormat, format_items_, 6, QStringLiteral("Sub Title Font..."), format);
    add(mnuFormat, format_items_, 7, QStringLiteral("Font..."), format);
    QMenu* margins = submenu(mnuFormat, format_items_, 8, QStringLiteral("Margins"));
    const QString margin_captions[] = {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Top"),
                                       QStringLiteral("Bottom")};
    // Margin items 1 to 4 are Left, Right, Top and Bottom. mnuMarginesItem_Click's prompt and
    // field arrays follow the same order.
    for (int i = 1; i <= 4; ++i) add(margins, margin_items_, i, margin_captions[i - 1], &frmGraph::mnuMarginesItem_Click);
    connect(mnuFormat, &QMenu::aboutToShow, this, &frmGraph::mnuFormat_Click);

    const auto popup = &frmGraph::mnuPopupItem_Click;
    add(mnuPopup, popup_items_, 1, QStringLiteral("Max Y axis..."), popup);
    add(mnuPopup, popup_items_, 2, QStringLiteral("Min Y axis..."), popup);
    separator(mnuPopup, popup_items_, 3);
    add(mnuPopup, popup_items_, 4, QStringLiteral("Max X axis..."), popup);
    add(mnuPopup, popup_items_, 5, QStringLiteral("Min X axis..."), popup);
    separator(mnuPopup, popup_items_, 6);
    // Popup items 7 to 9 stand for Curves items 1 to 3. The starting marks here are overwritten
    // from the Curves menu each time the popup opens.
    checkable(add(mnuPopup, popup_items_, 7, QStringLiteral("Scatter Connected"), popup), true);
    checkable(add(mnuPopup, popup_items_, 8, QStringLiteral("Draw Markers"), popup), false);
    checkable(add(mnuPopup, popup_items_, 9, QStringLiteral("Auto Scale"), popup), false);
    separator(mnuPopup, popup_items_, 10);
    checkable(add(mnuPopup, popup_items_, 11, QStringLiteral("Curves and Functions"), popup), false);
    separator(mnuPopup, popup_items_, 12);
    add(mnuPopup, popup_items_, 13, QStringLiteral("Title..."), popup);
    add(mnuPopup, popup_items_, 14, QStringLiteral("Sub Title..."), popup);
    add(mnuPopup, popup_items_, 15, QStringLiteral("Inverse Grid Lines"), popup);
    connect(mnuPopup, &QMenu::aboutToShow, this, &frmGraph::mnuPopup_Click);

    const auto curves = &frmGraph::mnuCurvesItem_Click;
    // Curves indices 1 to 4 are flags that mnuCurvesItem_Click flips. Index 9 toggles the bottom
    // panel, and 12 and 13 show or hide every curve.
    checkable(add(mnuCurves, curves_items_, 1, QStringLiteral("Scatter Connected"), curves), true);
    checkable(add(mnuCurves, curves_items_, 2, QStringLiteral("Draw Points"), curves), true);
    checkable(add(mnuCurves, curves_items_, 3, QStringLiteral("&Auto Scale"), curves), true);
    checkable(add(mnuCurves, curves_items_, 4, QStringLiteral("&Sort"), curves), false);
    separator(mnuCurves, curves_items_, 5);
    add(mnuCurves, curves_items_, 6, QStringLiteral("Curves Width..."), curves);
    add(mnuCurves, curves_items_, 7, QStringLiteral("Graph Border Width..."), curves);
    separator(mnuCurves, curves_items_, 8);
    checkable(add(mnuCurves, curves_items_, 9, QStringLiteral("Curves and Functions"), curves), false);
    add(mnuCurves, curves_items_, 10, QStringLiteral("Add derived scatter curve..."), curves);
    separator(mnuCurves, curves_items_, 11);
    add(mnuCurves, curves_items_, 12, QStringLiteral("Show All Curves"), curves);
    add(mnuCurves, curves_items_, 13, QStringLiteral("Hide All Curves"), curves);
    connect(mnuCurves, &QMenu::aboutToShow, this, &frmGraph::mnuCurves_Click);

    // Each caption is also the label format itself: set_label_format stores the chosen item's
    // text, so picking "0.00" stores "0.00".
    const QString sci[] = {QStringLiteral("0"), QStringLiteral("0.0"), QStringLiteral("0.00"), QStringLiteral("0.000"),
                           QStringLiteral("0.0000")};
    const QString eng[] = {QStringLiteral("0.0e+0"), QStringLiteral("0.00e+0"), QStringLiteral("0.000e+0")};
    const auto labels = [&](QMenu* axis, MenuItems& axis_items, const QString& sci_caption, const QString& eng_caption,
                            MenuItems& sci_items, auto sci_handler, MenuItems& eng_items, auto eng_handler) {
        // On both axes the Sci submenu sits at index 4 and the Eng submenu at index 5. The X menu
        // then goes on with Title at 6, and the Y menu with a separator at 6.
        QMenu* sci_menu = submenu(axis, axis_items, 4, sci_caption);
        for (int i = 1; i <= 5; ++i) add(sci_menu, sci_items, i, sci[i - 1], sci_handler);
        QMenu* eng_menu = submenu(axis, axis_items, 5, eng_caption);
        for (int i = 1; i <= 3; ++i) add(eng_menu, eng_items, i, eng[i - 1], eng_handler);
    };
    const auto x = &frmGraph::mnuXItem_Click;
    add(mnuXaxis, x_items_, 1, QStringLiteral("Max Value..."), x);
    add(mnuXaxis, x_items_, 2, QStringLiteral("Min Value..."), x);
    separator(mnuXaxis, x_items_, 3);
    labels(mnuXaxis, x_items_, QStringLiteral("Sci Labels"), QStringLiteral("Eng Labels"), x_sci_items_,
           &frmGraph::mnuXSciLables_Click, x_eng_items_, &frmGraph::mnuXEngLables_Click);
    add(mnuXaxis, x_items_, 6, QStringLiteral("&Title"), x);
    separator(mnuXaxis, x_items_, 7);
    // X Zoom is item 8 and Y Zoom is item 7. These are the indices file_open uses to set the marks
    // from a file.
    checkable(add(mnuXaxis, x_items_, 8, QStringLiteral("Zoom"), x), true);
    add(mnuXaxis, x_items_, 9, QStringLiteral("&Restore xy"), x);

    const auto y = &frmGraph::mnuYItem_Click;
    add(mnuYaxis, y_items_, 1, QStringLiteral("Max Value..."), y);
    add(mnuYaxis, y_items_, 2, QStringLiteral("Min Value..."), y);
    separator(mnuYaxis, y_items_, 3);
    labels(mnuYaxis, y_items_, QStringLiteral("Sci Labels"), QStringLiteral("Eng Labels"), y_sci_items_,
           &frmGraph::mnuYSciLables_Click, y_eng_items_, &frmGraph::mnuYEngLables_Click);
    separator(mnuYaxis, y_items_, 6);
    checkable(add(mnuYaxis, y_items_, 7, QStringLiteral("Zoom"), y), false);

    connect(mnuRestore, &QAction::triggered, this, &frmGraph::mnuRestore_Click);

    const auto grid = &frmGraph::mnuGrid_Click;
    // Grid item 1 is the Y axis grid and item 2 the X axis grid. mnuGrid_Click reads both marks
    // back into the graph's flags.
    checkable(add(mnuFormatHeader, grid_items_, 1, QStringLiteral("&Y axis"), grid), false);
    checkable(add(mnuFormatHeader, grid_items_, 2, QStringLiteral("&X axis"), grid), false);
    separator(mnuFormatHeader, grid_items_, 3);
    add(mnuFormatHeader, grid_items_, 4, QStringLiteral("Axis Ticks..."), grid);

    // Window items are numbered by add_window_menu_items. mnuWindowItem_Click passes indices 0 to
    // 3 on to the main window's arrange.
    add_window_menu_items(this, mnuWindow, window_items_, [this](int index) { mnuWindowItem_Click(index); });

    const auto help = &frmGraph::mnuHelpItem_Click;
    add(mnuHelp, help_items_, 1, QStringLiteral("Contents"), help, QKeySequence(Qt::Key_F3));
    add(mnuHelp, help_items_, 2, QStringLiteral("&About..."), help);
}

// These lookups use the same arrays and indices as build_menus, so an index here means the item
// that was added under it.
QAction* frmGraph::mnuG(int index) const { return menu_item(g_items_, index); }
QAction* frmGraph::mnuFormatItem(int index) const { return menu_item(format_items_, index); }
QAction* frmGraph::mnuMarginesItem(int index) const { return menu_item(margin_items_, index); }
QAction* frmGraph::mnuPopupItem(int index) const { return menu_item(popup_items_, index); }
QAction* frmGraph::mnuCurvesItem(int index) const { return menu_item(curves_items_, index); }
QAction* frmGraph::mnuXItem(int index) const { return menu_item(x_items_, index); }
QAction* frmGraph::mnuXSciLables(int index) const { return menu_item(x_sci_items_, index); }
QAction* frmGraph::mnuXEngLables(int index) const { return menu_item(x_eng_items_, index); }
QAction* frmGraph::mnuYItem(int index) const { return menu_item(y_items_, index); }
QAction* frmGraph::mnuYSciLables(int index) const { return menu_item(y_sci_items_, index); }
QAction* frmGraph::mnuYEngLables(int index) const { return menu_item(y_eng_items_, index); }
QAction* frmGraph::mnuGrid(int index) const { return menu_item(grid_items_, index); }
QAction* frmGraph::mnuWindowItem(int index) const { return menu_item(window_items_, index); }
QAction* frmGraph::mnuHelpItem(int index) const { return menu_item(help_items_, index); }

// ---- Menu states as each menu opens

void frmGraph::mnuGraphHeader_Click() { mnuG(3)->setEnabled(!s_.graph_saved); }

// Marker Size can be used only while Draw Points (Curves item 2) is checked.
void frmGraph::mnuFormat_Click() { mnuFormatItem(4)->setEnabled(mnuCurvesItem(2)->isChecked()); }

void frmGraph::mnuCurves_Click()
{
    // Sort can be used only while Scatter Connected is checked. The mark on item 9 follows whether
    // the bottom panel is actually shown, not a stored flag.
    mnuCurvesItem(4)->setEnabled(mnuCurvesItem(1)->isChecked());
    mnuCurvesItem(9)->setChecked(!picBottom->isHidden());
    // Show All and Hide All act on the curve list, and are enabled only when the scatter option is
    // selected.
    mnuCurvesItem(12)->setEnabled(optScatter->isChecked());
    mnuCurvesItem(13)->setEnabled(optScatter->isChecked());
}

void frmGraph::mnuPopup_Click()
{
    // Popup items 7, 8 and 9 copy the marks of Curves items 1, 2 and 3. The Curves marks hold the
    // state, and the popup only mirrors it.
    for (int i = 1; i <= 3; ++i) mnuPopupItem(6 + i)->setChecked(mnuCurvesItem(i)->isChecked());
    mnuPopupItem(11)->setChecked(!picBottom->isHidden());
}

// ---- Graph menu

void frmGraph::mnuG_Click(int index)
{
    guarded([&] {
        // Looked up on each command. Close All and Exit do nothing when there is no main window
        // instance.
        frmMDIKestrane* main_window = frmMDIKestrane::instance();
        switch (index) {
        case 0: redraw_graph(); break;
        case 1: print_picture(); break;
        case 2: copy_picture(); break;
        case 3: save_graph(); break;
        case 4: save_graph_as(); break;
        case 14: close(); break;
        case 15:
            if (main_window) main_window->close_all();
            break;
        case 17:
            // As the close box: the child windows close first, and any of them may stop it.
            if (main_window) main_window->close();
            break;
        default: break;
        }
    });
}

void frmGraph::print_picture()
{
    // At high resolution the picture is rendered again for the printer rather than copied from the
    // screen bitmap.
    QPrinter printer(QPrinter::HighResolution);
    use_print_margins(printer);
    // A wide picture gets a landscape page unless the user turns it in the dialog.
    printer.setPageOrientation(page_orientation_for(picture_shape()));
    // A cancelled print dialog ends the command quietly, with nothing printed.
    if (!dialogs().print_setup(printer, PrintDialogRequest{})) return;
    // Drawn again for the printer, in its resolution and as vectors, laid out for the page's
    // printable area: a window of any size prints whole and reads.
    QPainter painter;
    if (!painter.begin(&printer)) throw RuntimeError(kPrinterError, "Printer error");
    render_on_printer(painter, printer);
    painter.end();
}

void frmGraph::copy_picture()
{
    // The clipboard is cleared first, so after a copy it holds only this image, drawn at a scale
    // of 1.0.
    const QImage picture = picture_image_at(1.0);
    clipboard().clear();
    clipboard().set_image(picture);
}

// ---- Design menu

void frmGraph::mnuInsertTitle_Click() { imgTitle_DblClick(); }

void frmGraph::mnuRemoveTitle_Click()
{
    // Only the title text is cleared. saved_title is left alone, unlike imgTitle_DblClick, which
    // sets both.
    s_.graph_title.clear();
    redraw_graph();
}

void frmGraph::mnuInsertSubTitle_Click() { imgSubTitle_DblClick(); }

void frmGraph::mnuRemoveSubTitle_Click()
{
    s_.graph_subtitle.clear();
    redraw_graph();
}

void frmGraph::mnuFormatItem_Click(int index)
{
    guarded([&] {
        if (index == 4) {
            // Cancel (or Escape) cancels the command; 301 itself is taken.
            const std::optional<QString> answer = ask_until_accepted(
                QStringLiteral("Enter the data point marker size (value should be between 1-300)."),
                QStringLiteral("Kestrane"), u' ' + QString::number(s_.marker_size), [](const QString& text) {
                    // Text that is not numeric counts as 0 and is refused, so the box also refuses
                    // an empty answer.
                    const bool numeric = is_numeric_text(text);
                    const double value = numeric ? leading_number(text) : 0;
                    if (numeric && value > 0 && value <= 301) return true;
                    data_input_not_legal(text);
                    return false;
                });
            if (!answer) return;
            // Half-even rounding: an answer of 2.5 gives a marker size of 2, and 3.5 gives 4.
            set_marker_size(s_, static_cast<int>(round_half_even(leading_number(*answer))));
            redraw_graph();
            return;
        }
        // Index 5 picks the title font, 6 the subtitle font and 7 the axis font. Any other index
        // leaves the command without a dialog.
        font_spec* font = index == 5 ? &s_.title_font : index == 6 ? &s_.subtitle_font : index == 7 ? &s_.axis_font : nullptr;
        if (!font) return;
        QFont chosen = qt_font(*font);
        chosen.setFamily(font->name);  // the dialog opens on the name the graph keeps
        if (!dialogs().choose_font(chosen, QString())) return;  // cancelled: nothing changes
        font->name = chosen.family();
        font->bold = chosen.bold();
        font->italic = chosen.italic();
        // Name, weight, slant and point size are all the font_spec keeps from the dialog's choice.
        font->size = chosen.pointSizeF();
        redraw_graph();
    });
}

void frmGraph::mnuMarginesItem_Click(int index)
{
    // The prompt and field arrays below have four entries each, so indices outside 1 to 4 must
    // stop here.
    if (index < 1 || index > 4) return;
    static const char* const prompts[] = {"Enter Left Margin size.", "Enter Right Margin size.",
                                          "Enter Upper Margin size.", "Enter Bottom Margin size."};
    int* margins[] = {&s_.margin_left, &s_.margin_right, &s_.margin_top, &s_.margin_bottom};
    // The reference is taken before the dialog, so the accepted answer is written to exactly the
    // margin that was asked about.
    int& margin = *margins[index - 1];
    guarded([&] {
        const std::optional<QString> answer = ask_until_accepted(
            QLatin1String(prompts[index - 1]), QStringLiteral("Kestrane Graph"), QString::number(margin),
            [&](const QString& text) {
                // The whole answer is the margin: "300abc" is no margin of 300.
                const bool numeric = is_numeric_text(text);
                const double value = numeric ? leading_number(text) : 0;
                const bool horizontal = index <= 2;
                // Left and right margins are checked against the plot width, top and bottom
                // against the plot height. With a plot width of 5000, an answer of 6000 for Left
                // is refused.
                bool accepted = numeric && value > 0 && value < (horizontal ? s_.plot_width : s_.plot_height);
                if (index == 2) accepted = accepted && value < PicGraph->scale_width();
                if (index >= 3) accepted = accepted && value < PicGraph->scale_height();
                if (!accepted) guide_message(field_number_refusal(QStringLiteral("Invalid data entry."), text));
                return accepted;
            });
        if (!answer) return;
        // "250.5" gives a margin of 250 under half-even rounding, and "251.5" gives 252.
        margin = static_cast<int>(round_half_even(leading_number(*answer)));
        redraw_graph();
    });
}

// ---- Curves menu

void frmGraph::set_flag_from_mark(QAction* item, bool& flag)
{
    // The build_menus wrapper has already undone Qt's own flip, so the mark still shows the old
    // state. The flag takes the opposite, and the mark is then set to match it.
    flag = !item->isChecked();
    item->setChecked(flag);
}

void frmGraph::mnuCurvesItem_Click(int index)
{
    bool cancelled = false;
    guarded([&] {
        switch (index) {
        case 1: set_flag_from_mark(mnuCurvesItem(1), s_.scatter_connected); break;
        case 2: set_flag_from_mark(mnuCurvesItem(2), s_.draw_points); break;
        case 3: set_flag_from_mark(mnuCurvesItem(3), s_.auto_scale); break;
        case 4:
            set_flag_from_mark(mnuCurvesItem(4), s_.sort_by_x);
            // Sorting swaps which copy of the data is drawn, the sorted one or the unsorted one.
            // The data itself is not re-sorted here.
            s_.curve_data = s_.sort_by_x ? s_.sorted_data : s_.unsorted_data;
            break;
        case 6:
        case 7: {
            const bool curves = index == 6;
            const std::optional<QString> answer = ask_until_accepted(
                curves ? QStringLiteral("Enter curve line width. (1 < width < 4).")
                       : QStringLiteral("Enter graph border curve line width. (1 < width < 4)."),
                QStringLiteral("Kestrane Graph"),
                curves ? number_text(s_.curve_width) : QString::number(s_.border_width), [](const QString& text) {
                    const double value = is_numeric_text(text) ? leading_number(text) : 0;
                    if (is_numeric_text(text) && value >= kMinLineWidth && value <= kMaxLineWidth) return true;
                    // Said, not only sounded: a beep alone does not tell what was refused.
                    guide_message(field_number_refusal(QStringLiteral("The line width must be a number from %1 to %2.")
                                                           .arg(kMinLineWidth)
                                                           .arg(kMaxLineWidth),
                                                       text),
                                  MsgIcon::Exclamation, /*beep=*/true);
                    return false;
                });
            // A cancelled width dialog sets the flag that skips the redraw after the guard. Every
            // other index, including unknown ones, is redrawn.
            if (!answer) {  // Cancel or Escape: the command ends, without a beep
                cancelled = true;
                break;
            }
            const double value = leading_number(*answer);
            // The curve width keeps any fraction it is given, while the border width is rounded
            // half-even to a whole number.
            if (curves)
                s_.curve_width = value;
            else
                s_.border_width = static_cast<int>(round_half_even(value));
            break;
        }
        case 9:
            // Toggles the bottom panel, then lays the form out again so the plot takes up or gives
            // back the room.
            picBottom->setVisible(picBottom->isHidden());
            call_form_resize();
            break;
        case 10: add_derived_scatter_curve(); break;
        case 12:
        case 13: {
            const bool show = index == 12;
            {
                // The blocker stops each row's check change from firing the list's signals one by
                // one. The flags are set together in the loop below.
                const QSignalBlocker quiet(lstCurves);
                for (int row = 0; row < lstCurves->count(); ++row)
                    lstCurves->item(row)->setCheckState(show ? Qt::Checked : Qt::Unchecked);
            }
            // Visibility is kept in slots 1 to n_curves, in the same order as the list rows.
            for (int i = 1; i <= s_.n_curves; ++i) s_.curve_visible[static_cast<std::size_t>(i)] = show;
            redraw_graph();
            if (lstCurves->count() > 0) lstCurves->setCurrentRow(0);
            break;
        }
        default: break;
        }
    });
    if (!cancelled) redraw_graph();
}

// ---- Axis menus

void frmGraph::mnuXItem_Click(int index)
{
    guarded([&] {
        switch (index) {
        case 1:
        case 2:
            // For Max, the bound being edited is x_max and x_min is the other one that it is
            // checked against; for Min, the two swap. A false return means cancel or no change,
            // and the redraw is skipped.
            if (!ask_bound(index == 1 ? QStringLiteral("Enter x max value.") : QStringLiteral("Enter x min value."),
                           QStringLiteral("x"), index == 1 ? s_.x_max : s_.x_min, index == 1 ? s_.x_min : s_.x_max))
                return;
            break;
        case 6: {
            const QString answer = dialogs().input_box(QStringLiteral("Enter x axis title."), QStringLiteral("Kestrane"),
                                                       s_.curve_names.size() > 1 ? s_.curve_names[1] : QString());
            // An empty answer is treated as a cancel, so the x title can never be set to empty
            // here.
            if (answer.isEmpty()) return;  // Cancel or Escape: nothing changes
            if (s_.curve_names.size() > 1) {
                s_.curve_names[1] = answer;
                if (cmbX->currentIndex() >= 0) cmbX->setItemText(cmbX->currentIndex(), answer);
            }
            break;
        }
        case 8:
            set_flag_from_mark(mnuXItem(8), s_.x_zoom);
            // The new zoom flag takes effect when all four bounds are worked out again, so bounds
            // typed in by hand are replaced.
            find_axis_ranges(s_, s_.curve_data, s_.y_min, s_.y_max, s_.x_min, s_.x_max);
            break;
        // mnuRestore_Click draws on its own, and the redraw below then draws once more.
        case 9: mnuRestore_Click(); break;
        default: break;
        }
        redraw_graph();
    });
}

void frmGraph::mnuYItem_Click(int index)
{
    guarded([&] {
        switch (index) {
        case 1:
        case 2:
            // Same pairing as the X menu: Max edits y_max against y_min, and Min edits y_min
            // against y_max.
            if (!ask_bound(index == 1 ? QStringLiteral("Enter y max value.") : QStringLiteral("Enter y min value."),
                           QStringLiteral("y"), index == 1 ? s_.y_max : s_.y_min, index == 1 ? s_.y_min : s_.y_max))
                return;
            break;
        case 7:
            set_flag_from_mark(mnuYItem(7), s_.y_zoom);
            find_axis_ranges(s_, s_.curve_data, s_.y_min, s_.y_max, s_.x_min, s_.x_max);
            break;
        default: break;
        }
        redraw_graph();
    });
}

bool frmGraph::ask_bound(const QString& prompt, const QString& axis, double& bound, double other)
{
    // Proposed with the digits the display shows (6.1, not 6.1000000000000005); OK on the
    // proposal as it stands keeps the bound as it is, to the last bit, not the rounded text.
    const QString proposal = trim_blanks(format_number(bound));
    const std::optional<QString> answer =
        ask_until_accepted(prompt, QStringLiteral("Kestrane"), proposal, [&](const QString& text) {
            // Only compared with blanks trimmed, so " 6.1 " also counts as the unchanged proposal.
            if (trim_blanks(text) == proposal) return true;
            if (!is_numeric_text(text)) {
                data_input_not_legal(text);
                return false;
            }
            // A bound that leaves no axis to draw is refused, and the graph keeps the one it has.
            const QString refusal = axis_bounds_refusal(axis, leading_number(text), other);
            if (!refusal.isEmpty()) guide_message(refusal, MsgIcon::Exclamation);
            return refusal.isEmpty();
        });
    // Both a cancel and an unchanged answer return false, which the callers take as a reason to
    // skip the redraw.
    if (!answer || trim_blanks(*answer) == proposal) return false;
    bound = leading_number(*answer);
    return true;
}

void frmGraph::mnuXSciLables_Click(int index) { set_label_format(s_.x_label_format, mnuXSciLables(index)); }
void frmGraph::mnuXEngLables_Click(int index) { set_label_format(s_.x_label_format, mnuXEngLables(index)); }
void frmGraph::mnuYSciLables_Click(int index) { set_label_format(s_.y_label_format, mnuYSciLables(index)); }
void frmGraph::mnuYEngLables_Click(int index) { set_label_format(s_.y_label_format, mnuYEngLables(index)); }

void frmGraph::set_label_format(QString& format, const QAction* item)
{
    // A null item leaves the format as it was and does not redraw.
    if (!item) return;
    format = item->text();
    redraw_graph();
}

void frmGraph::mnuRestore_Click()
{
    guarded([&] {
        // Restore sets the marker size to 40, works out all four bounds again and resets which
        // curves are shown. The zoom flags are not changed.
        set_marker_size(s_, 40);
        find_axis_ranges(s_, s_.curve_data, s_.y_min, s_.y_max, s_.x_min, s_.x_max);
        reset_curve_visibility();
        redraw_graph();
    });
}

// ---- Grid menu

void frmGraph::mnuGrid_Click(int index)
{
    if (index == 1 || index == 2) {
        QAction* item = mnuGrid(index);
        // Qt's own flip was undone by the build_menus wrapper, so this is the single real flip.
        // Both grid flags are then read back from their marks.
        item->setChecked(!item->isChecked());
        s_.y_grid_lines = mnuGrid(1)->isChecked();
        s_.x_grid_lines = mnuGrid(2)->isChecked();
    } else if (index == 4) {
        const std::optional<QString> answer = ask_until_accepted(
            QStringLiteral("Enter number of axis ticks."), QStringLiteral("Kestrane Graph"), QString::number(s_.axis_ticks),
            [](const QString& text) {
                const double value = is_numeric_text(text) ? leading_number(text) : 0;
                // The accepted range is 5 to kMaxAxisTicks inclusive. Text that is not numeric
                // counts as 0 and is refused.
                if (is_numeric_text(text) && value >= 5 && value <= kMaxAxisTicks) return true;
                guide_message(field_number_refusal(
                                  QStringLiteral("Number of axis ticks must be greater than 5 and smaller than 200."), text),
                              MsgIcon::Exclamation);
                return false;
            });
        if (!answer) return;  // Cancel or Escape: nothing changes, nothing is said
        // Rounded half-even, as the margins are: 12.5 ticks gives 12.
        s_.axis_ticks = static_cast<int>(round_half_even(leading_number(*answer)));
    }
    // Index 3 is a separator, and any index other than 1, 2 or 4 only redraws. A cancelled tick
    // count returns before this line.
    redraw_graph();
}

// ---- Popup, Window and Help menus

void frmGraph::mnuPopupItem_Click(int index)
{
    switch (index) {
    case 1:
    // Popup items 1 and 2 are the Y Max and Min commands. Items 4 and 5 map to X items 1 and 2 by
    // subtracting 3.
    case 2: mnuYItem_Click(index); break;
    case 4:
    case 5: mnuXItem_Click(index - 3); break;
    case 7:
    case 8:
    // Items 7 to 9 map to Curves items 1 to 3, so the flags are flipped from the Curves marks that
    // mnuPopup_Click copied into the popup.
    case 9: mnuCurvesItem_Click(index - 6); break;
    case 11: mnuCurvesItem_Click(9); break;
    case 13: imgTitle_DblClick(); break;
    case 14: imgSubTitle_DblClick(); break;
    case 15:
        // Each grid flag is inverted in turn, and each call redraws the graph.
        mnuGrid_Click(1);
        mnuGrid_Click(2);
        break;
    default: break;
    }
}

void frmGraph::mnuWindowItem_Click(int index)
{
    if (index < 0 || index > 3) return;
    // Index 0 to 3 goes straight to the main window's arrange. Without a main window instance,
    // nothing happens.
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->arrange(index);
}

void frmGraph::mnuHelpItem_Click(int index)
{
    if (index == 1) show_help(help_file_path());
    if (index == 2) frmAbout::show_modal(this);
}

// ---- The boxes and the mouse

void frmGraph::imgTitle_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, double x, double y)
{
    // The press point is inside the box. PicGraph_DragDrop subtracts it, so the box keeps the same
    // offset under the pointer.
    grab_x_ = static_cast<float>(x);
    grab_y_ = static_cast<float>(y);
}

void frmGraph::imgSubTitle_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y)
{
    // All three boxes share one grab point, which holds for the single drag that is in progress.
    imgTitle_MouseDown(button, shift, x, y);
}

void frmGraph::picLegend_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y)
{
    imgTitle_MouseDown(button, shift, x, y);
}

void frmGraph::imgTitle_DragDrop(QWidget* source, double x, double y)
{
    // The drop point arrives in the title box's own coordinates. Adding the box's place turns it
    // into plot coordinates before the common handler runs.
    PicGraph_DragDrop(source, x + s_.title_box.left, y + s_.title_box.top);
}

void frmGraph::imgSubTitle_DragDrop(QWidget* source, double x, double y)
{
    PicGraph_DragDrop(source, x + s_.subtitle_box.left, y + s_.subtitle_box.top);
}

void frmGraph::picLegend_DragDrop(QWidget* source, double x, double y)
{
    PicGraph_DragDrop(source, x + s_.legend_box.left, y + s_.legend_box.top);
}

void frmGraph::PicGraph_DragDrop(QWidget* source, double x, double y)
{
    // Only this window's own boxes move here: a box dragged from another graph window is that
    // window's, whatever its tag.
    const auto* box = qobject_cast<GraphBox*>(source);
    // The source has to be a GraphBox that this window owns. A drop from any other widget changes
    // nothing.
    if (!box || box->owner() != this) return;
    // The tag is matched exactly, case included: "legend", "Title" or "SubTitle". Any other tag is
    // ignored.
    box_geometry* moved = box->tag() == QLatin1String("legend")     ? &s_.legend_box
                          : box->tag() == QLatin1String("Title")    ? &s_.title_box
                          : box->tag() == QLatin1String("SubTitle") ? &s_.subtitle_box
                                                                    : nullptr;
    if (!moved) return;
    // For example, a box grabbed at (100, 50) and dropped at plot point (2000, 1500) gets left
    // 1900 and top 1450.
    moved->left = x - grab_x_;
    moved->top = y - grab_y_;
    redraw_graph();
}

void frmGraph::imgTitle_DblClick()
{
    const QString answer =
        dialogs().input_box(QStringLiteral("Enter new title."), QStringLiteral("Kestrane Graph"), s_.graph_title);
    // An empty answer, a cancel included, keeps the old title. Only Remove can clear it.
    if (answer.isEmpty()) return;
    s_.graph_title = answer;
    // The title and saved_title both take the answer, and the status panels are then refreshed
    // from them.
    s_.saved_title = answer;
    redraw_graph();
    update_status_panels();
}

void frmGraph::imgSubTitle_DblClick()
{
    const QString answer =
        dialogs().input_box(QStringLiteral("Enter new sub title. "), QStringLiteral("Kestrane Graph"), s_.graph_subtitle);
    // As with the title, an empty answer changes nothing.
    if (answer.isEmpty()) return;
    s_.graph_subtitle = answer;
    redraw_graph();
}

// A double click on the legend toggles the bottom panel, the same as Curves item 9.
void frmGraph::picLegend_DblClick() { mnuCurvesItem_Click(9); }

// The close button toggles the bottom panel through Curves item 9, so the Curves mark follows it
// when that menu next opens.
void frmGraph::imgClose_Click() { mnuCurvesItem_Click(9); }

void frmGraph::PicGraph_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, double, double)
{
    // The popup opens at the pointer's screen position. Its marks are set by mnuPopup_Click as it
    // is about to show.
    if (button == Qt::RightButton) mnuPopup->popup(QCursor::pos());
}

void frmGraph::picLegend_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y)
{
    // A right click on the legend opens the same popup as one on the plot.
    PicGraph_MouseUp(button, shift, x, y);
}

}  // namespace kes
