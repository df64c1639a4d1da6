#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace kes {

// The splash window: the product picture with the program's name and version, always on top,
// closed by a click on the picture, after 7 seconds, or as soon as any box or dialog is shown.
// Loading it captions the main window.
class frmStartup : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDisplayMilliseconds = 7000;

    // Loads the splash (Form_Load) for the main window, without showing it. It deletes itself
    // when closed.
    explicit frmStartup(QWidget* main_window);

    QLabel* const Picture1;
    QLabel* const lblMain;
    QTimer* const tmrStartup;

    void Picture1_Click();
    void Picture1_DblClick();
    void tmrStartup_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load(QWidget* main_window);
};

}  // namespace kes
