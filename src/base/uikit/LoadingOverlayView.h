#pragma once

#include <QWidget>

class QLabel;

namespace vexlo {

class SpinnerView;

// The loading overlay (view tag 1028): a spinner with a text under it, kept centred in the view it
// was added to. The full form covers the view in white; the small form is a 100 x 100 box of its own,
// white inside a hairline, so that nothing under it (a button's title, a field) reads through.
class LoadingOverlayView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTag = 1028;
    enum class Form { Full, Small };

    LoadingOverlayView(Form form, const QString& text, QWidget* view);

    Form form() const { return m_form; }
    QString text() const;
    SpinnerView* spinner() const { return m_spinner; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeInParent();

    Form m_form;
    SpinnerView* m_spinner;
    QLabel* m_label;
};

} // namespace vexlo
