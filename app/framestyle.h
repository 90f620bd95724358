#pragma once

#include <QProxyStyle>

// Frames as the operator knows them: the border runs through the middle of the caption, which
// stands a little in from the left edge, so the first row of controls inside stays clear of it.
// The caption's text and everything else are the base style's.
class FrameStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override;
};
