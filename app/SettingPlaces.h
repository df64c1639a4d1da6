#pragma once

#include <QString>

#include <span>

namespace kes {

// The settings window's tree: its categories and settings in the order it shows them. Kept apart
// from the window, so that a message that advises changing a setting names its place from the
// same table without reaching into the window.
enum class SettingsNodeKind {
    Category,
    Joined,  // the caption, " = ", the value
    Direct,  // the caption already ends in " = "; the value follows
};

struct SettingsNode {
    const char* parent;  // empty for a top-level category
    const char* key;
    const char* text;  // a category's text or a setting's caption
    SettingsNodeKind kind;
    const char* help = nullptr;  // what the setting means, where its caption does not say it all
};

std::span<const SettingsNode> settings_tree();

// What a setting means, as the settings window tells it beside the setting; empty where its
// caption says it all.
QString setting_help(const QString& key);

// Where the user changes a setting, as the settings window shows it: the caption in quotes and
// the categories above it, as "\"Max # of iterations\" under Nonlinear equations > Safe Newton in
// File > Setup". Empty for a key the window does not show, or a category.
QString setting_place(const QString& key);

}  // namespace kes
