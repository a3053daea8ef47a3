#pragma once

// The component's text table (numbers 101 to 167) in Chinese and English. A text is looked up in
// the language of the user interface: Chinese when the system locale is Chinese, else English.

#include <QString>

#include <optional>

namespace Module1 {

enum class UiLanguage
{
    Chinese,
    English
};

// The language in use; an override (tests, a host that knows better) wins over the locale.
UiLanguage uiLanguage();
void setUiLanguage(std::optional<UiLanguage> language);

constexpr int kFirstResourceText = 101;
constexpr int kLastResourceText = 167;

// The empty text for a number outside the table.
QString LoadResString(int id);
QString LoadResString(int id, UiLanguage language);

} // namespace Module1
