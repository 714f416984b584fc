/*
 * Declares the album-list row widget: bind stores a photo group in the row, the accessors expose
 * its labels, and the album list listens for the tapped signal to open that group.
 */
#pragma once

#include "platform/ui/PhotoLibrary.h"

#include <QWidget>

class QLabel;

namespace vexlo {

// A row of the album list: poster, name and photo count, with a disclosure mark.
class XPKAssetGroupViewCell : public QWidget {
    Q_OBJECT
public:
    // The album list gives every row this fixed height.
    static constexpr int kRowHeight = 90;
    static constexpr int kPosterSide = 78;

    explicit XPKAssetGroupViewCell(QWidget* parent = nullptr);

    void bind(const platform::PhotoGroup& assetsGroup);
    const platform::PhotoGroup& assetsGroup() const { return m_group; }
    QLabel* textLabel() const { return m_text; }
    QLabel* detailTextLabel() const { return m_detail; }
    QLabel* imageView() const { return m_image; }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    platform::PhotoGroup m_group;
    QLabel* m_image;
    QLabel* m_text;
    QLabel* m_detail;
    QLabel* m_disclosure;
};

} // namespace vexlo
