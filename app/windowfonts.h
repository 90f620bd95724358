#pragma once

class QWidget;

// The window's fonts: "宋体" at 14.25 points, and the controls whose size or weight differ. The
// window and the start-up benchmark's bare copy of its form share them.
void registerSongTiSubstitute();
// Gives `window` and each of its controls its font; `window` holds the form set up by setupUi.
void applyWindowFonts(QWidget &window);
