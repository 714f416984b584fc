#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QFrame;

namespace vexlo {

// A message box laid over a whole view (the key window, for tips): an optional 46 x 46 picture, a main
// line and a smaller multi-line detail line on a dark rounded panel. It never takes clicks away from
// the screen under it. Texts are plain text. The panel is opaque, and the HUD stays above whatever is
// added to or raised in the view after it (a wait, a presented screen, a popup's dimmed layer): a tip
// is never read through another overlay.
class TipHud : public QWidget {
    Q_OBJECT
public:
    // A tip is read in a second: longer texts (a server may send megabytes) are cut, with "…".
    static constexpr qsizetype kMaxTextLength = 300;

    explicit TipHud(QWidget* view);

    // `text` cut to at most kMaxTextLength characters, on a character boundary.
    static QString boundedText(const QString& text);

    void setLabelText(const QString& text);
    void setDetailsText(const QString& text);
    void setCustomImage(const QImage& image);
    void setLabelFont(const QFont& font);
    void setDetailsFont(const QFont& font);

    QString labelText() const;
    QString detailsText() const;
    bool hasCustomImage() const;

    // Shows the HUD, and hides and removes it once `ms` have passed as Clock::current() counts them.
    void showFor(qint64 ms);
    // Takes the HUD off its view at once and frees it later.
    void hideAndRemove();

    // The HUDs that are direct children of the view.
    static QList<TipHud*> hudsInView(const QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateVisibility();
    // Watches the view's other children, and goes back on top once the event that changed their order
    // is over.
    void watchSiblings();
    void raiseLater();

    QFrame* m_panel;
    QLabel* m_image;
    QLabel* m_label;
    QLabel* m_details;
    bool m_raiseQueued = false;
};

} // namespace vexlo
