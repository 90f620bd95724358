#pragma once

// Which language the programs speak. The source texts are English; the Simplified Chinese
// translation is built into every program.
namespace Language {

// What goes to a terminal: Chinese where the locale asks for it first (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG: zh*), English for anything else. Needs the application object.
void useLocale();

// The window's texts, shared ones such as the port's failures included, are Chinese whatever the
// locale.
void useChinese();

// Whether the locale asks for Chinese.
bool localeIsChinese();

// While it lives, the texts are Chinese whatever the locale (texts that stand as JSON values);
// then the locale's again.
class ChineseTexts
{
public:
    ChineseTexts() { useChinese(); }
    ~ChineseTexts() { useLocale(); }
    ChineseTexts(const ChineseTexts &) = delete;
    ChineseTexts &operator=(const ChineseTexts &) = delete;
};

} // namespace Language
