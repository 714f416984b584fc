#pragma once

#include <QWidget>

namespace vexlo {

// The phone's page control: one dot per page, the current one lit, centred in its frame.
class PageControl : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    void setNumberOfPages(qint64 count);
    qint64 numberOfPages() const { return m_pages; }
    void setCurrentPage(qint64 page);
    qint64 currentPage() const { return m_current; }

    // The dot rectangle of a page, for drawing and for tests that look at what is lit.
    QRectF dotRect(qint64 page) const;

    static constexpr qreal kDot = 7;
    static constexpr qreal kSpacing = 9;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_pages = 0;
    qint64 m_current = 0;
};

} // namespace vexlo
