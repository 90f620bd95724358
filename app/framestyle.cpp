#include "framestyle.h"

#include <QPainter>
#include <QStyleOptionGroupBox>
#include <qdrawutil.h>

namespace {

// From the frame's left edge to the caption's gap, and the room either side of the text in it.
constexpr int CaptionIndent = 6;
constexpr int CaptionPadding = 2;

// A frame without a check box, the only kind the window has; any other keeps the base style's.
const QStyleOptionGroupBox *plainFrame(QStyle::ComplexControl control,
                                       const QStyleOptionComplex *option)
{
    const auto *frame = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != QStyle::CC_GroupBox || !frame ||
        (frame->subControls & QStyle::SC_GroupBoxCheckBox))
        return nullptr;
    return frame;
}

} // namespace

QRect FrameStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                 SubControl sub, const QWidget *widget) const
{
    const QStyleOptionGroupBox *frame = plainFrame(control, option);
    if (!frame)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const int captionHeight = frame->text.isEmpty() ? 0 : frame->fontMetrics.height();
    const QRect border = frame->rect.adjusted(0, captionHeight / 2, 0, 0);
    switch (sub) {
    case SC_GroupBoxFrame:
        return border;
    case SC_GroupBoxLabel: {
        if (frame->text.isEmpty())
            return {};
        const int width = frame->fontMetrics.horizontalAdvance(frame->text) + 2 * CaptionPadding;
        const QRect label(frame->rect.left() + CaptionIndent, frame->rect.top(), width,
                          captionHeight);
        return visualRect(frame->direction, frame->rect, label & frame->rect);
    }
    case SC_GroupBoxContents: {
        // Inside the two-pixel etched border, below the caption.
        QRect contents = border.adjusted(2, 2, -2, -2);
        contents.setTop(frame->rect.top() + qMax(captionHeight, 2));
        return contents;
    }
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void FrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                    QPainter *painter, const QWidget *widget) const
{
    const QStyleOptionGroupBox *frame = plainFrame(control, option);
    if (!frame) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect label = subControlRect(control, frame, SC_GroupBoxLabel, widget);
    if (frame->subControls & SC_GroupBoxFrame) {
        painter->save();
        // The border stops either side of the caption instead of crossing its text.
        painter->setClipRegion(QRegion(frame->rect).subtracted(label));
        // An etched line: a dark one with a light one inside it.
        qDrawShadeRect(painter, subControlRect(control, frame, SC_GroupBoxFrame, widget),
                       frame->palette, true, 1, 0);
        painter->restore();
    }
    if ((frame->subControls & SC_GroupBoxLabel) && !label.isEmpty()) {
        drawItemText(painter, label, Qt::AlignCenter | Qt::TextHideMnemonic, frame->palette,
                     frame->state & State_Enabled, frame->text, QPalette::WindowText);
    }
}
