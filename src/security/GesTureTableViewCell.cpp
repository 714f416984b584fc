/*
 * Builds the fingerprint-unlock row and keeps its switch in step with two stored defaults: the
 * reader-usable flag under kSystemGesKey and the user's choice under kGesTureSwitchKey. The
 * factory sets the switch from both when the row is made. A tap that turns the switch off stores 0
 * at once. A tap that turns it on disables the switch and asks Biometrics whether the reader is
 * usable; applyReaderAnswer then stores that answer and settles the switch. Both paths end by
 * emitting switchSettled.
 */
#include "security/GesTureTableViewCell.h"

#include "base/session/LockRecords.h"
#include "base/uikit/KZExtension.h"
#include "platform/core/Biometrics.h"
#include "platform/core/Defaults.h"
#include "security/GestrueDelegate.h"
#include "security/SecurityRowLook.h"

namespace vexlo {

using platform::Defaults;

using SecurityRowLook::paintWith;

namespace {

constexpr int kInset = 15;

QString systemGesKey() {
    return QLatin1String(LockRecords::kSystemGesKey);
}

QString switchKey() {
    return QLatin1String(LockRecords::kGesTureSwitchKey);
}

} // namespace

GesTureTableViewCell::GesTureTableViewCell(QWidget* parent) : QWidget(parent) {
    paintWith(this, Qt::white);
    titleLabel = SecurityRowLook::rowTitle(this);
    baseLineView = new QWidget(this);
    paintWith(baseLineView, KZExtension::colorWithInt(0xFFF1F2F3));
    gesTureSwitch = new platform::Switch(this);
}

GesTureTableViewCell* GesTureTableViewCell::gestureCellWithTableView(QWidget* tableView) {
    auto* cell = new GesTureTableViewCell(tableView);
    bool on = false;
    if (Defaults::isYes(systemGesKey())) {
        bool ok = false;
        // A missing choice counts as on, as AppLock's fingerprintSwitchOn treats it; a stored
        // number counts only if it reads as exactly 1, so 0 or an unreadable value leaves the
        // switch off even with the flag "YES".
        on = !Defaults::contains(switchKey()) || (Defaults::number(switchKey(), 0, &ok) == 1 && ok);
    }
    cell->gesTureSwitch->setChecked(on);
    connect(cell->gesTureSwitch, &QAbstractButton::clicked, cell, &GesTureTableViewCell::gesTureClick);
    return cell;
}

void GesTureTableViewCell::gesTureClick() {
    if (!gesTureSwitch->isChecked()) {
        Defaults::setNumber(switchKey(), 0);
        emit switchSettled(false);
        return;
    }
    // "systemGesKey" says what the reader could do when it was last asked (a reader may have been
    // plugged in or a finger enrolled since, or both gone): ask again before the choice is stored,
    // so the flag and the switch agree with the reader of this moment.
    m_asking = true;
    // Disabled until the answer comes back, so a second tap cannot start another check while one
    // is pending.
    gesTureSwitch->setEnabled(false);
    platform::Biometrics::instance()->checkAvailable([this](bool available) { applyReaderAnswer(available); }, this);
}

void GesTureTableViewCell::applyReaderAnswer(bool available) {
    m_asking = false;
    gesTureSwitch->setEnabled(true);
    // Rewritten whatever the answer, so the next row built from the defaults shows what the reader
    // said now.
    Defaults::setFlag(systemGesKey(), available);
    if (available) {
        gesTureSwitch->setChecked(true);
        Defaults::setNumber(switchKey(), 1);
    } else {
        // A refused reader only turns the switch back off; the stored choice under switchKey is
        // left as it was.
        gesTureSwitch->setChecked(false);
        if (delegate)
            delegate->alertMessage();
    }
    emit switchSettled(available);
}

void GesTureTableViewCell::resizeEvent(QResizeEvent*) {
    titleLabel->setGeometry(kInset, 0, width() / 2, height());
    // The switch sits kInset from the right edge, centred vertically; the title takes the left
    // half from the same inset, and the base line is the row's bottom pixel.
    gesTureSwitch->setGeometry(width() - kInset - platform::Switch::kWidth, (height() - platform::Switch::kHeight) / 2,
                               platform::Switch::kWidth, platform::Switch::kHeight);
    baseLineView->setGeometry(0, height() - 1, width(), 1);
}

} // namespace vexlo
