/*
 * Sets up the version window from its designer layout and shows its picture. ShowAsAbout switches
 * it to about-box mode, in which a left click also closes it. Losing activation closes it in
 * either mode.
 */
#include "Verinfo.h"

#include "ui_Verinfo.h"

#include <QMouseEvent>

namespace muralto {

TVersionInfo1::TVersionInfo1(QWidget* parent)
    : TPictureForm("NORMAL", parent), ui_(std::make_unique<Ui::TVersionInfo1>()) {
    ui_->setupUi(this);
    // With WA_DeleteOnClose, every close below (losing focus or a click) also frees the window, so
    // no caller may keep a plain pointer to it after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    ShowPicture(ui_->Image1);
}

TVersionInfo1::~TVersionInfo1() = default;

void TVersionInfo1::ShowAsAbout() {
    about_ = true;
    ui_->VersionLabel1->setText(QStringLiteral("Muralto %1").arg(MURALTO_VERSION));
    ui_->VersionLabel1->show();
    // Where to reach the makers comes with the help pages; shown, not yet live.
    ui_->LinkLabel1->show();
}

void TVersionInfo1::changeEvent(QEvent* event) {
    TPictureForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        close();
}

void TVersionInfo1::mousePressEvent(QMouseEvent* event) {
    if (about_ && event->button() == Qt::LeftButton)
        close();
}

} // namespace muralto

#include "moc_Verinfo.cpp"
