#pragma once

#include "platform/Clipboard.h"

namespace kes {

// A clipboard held in memory for tests. Installs itself on construction and restores the
// previous clipboard on destruction.
class ClipboardFake : public Clipboard {
public:
    ClipboardFake();
    ~ClipboardFake() override;
    ClipboardFake(const ClipboardFake&) = delete;
    ClipboardFake& operator=(const ClipboardFake&) = delete;

    QString contents;  // what the clipboard holds; tests may set it before a paste
    QImage image;      // the picture it holds
    int clears = 0;    // how often clear() was called

    QString text() override;
    void set_text(const QString& text) override;
    void set_image(const QImage& picture) override;
    void clear() override;

private:
    Clipboard* previous_;
};

}  // namespace kes
