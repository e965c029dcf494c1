/*
 * Runs the script compiler's dialog: two path fields with browse buttons feed CompileClick, which
 * checks the paths, asks before replacing an existing output and hands both to CompileScript.
 * Choosing a source also proposes an output name while that field is still empty. Every outcome is
 * reported in a message box, and exceptions from compiling are caught here rather than left to
 * escape the click.
 */
#include "CofComp.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "ui_CofComp.h"

#include <QFileDialog>
#include <QMessageBox>

namespace muralto {

TCompiler::TCompiler(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TCompiler>()) {
    ui_->setupUi(this);
    // Each field's hint shows its whole text, so a long path can be read.
    for (QLineEdit* edit : {ui_->SourceEdit, ui_->OutputEdit})
        connect(edit, &QLineEdit::textChanged, edit,
                [edit](const QString& text) { edit->setToolTip(text); });
    connect(ui_->SourceButton, &QToolButton::clicked, this, &TCompiler::SourceBrowse);
    connect(ui_->OutputButton, &QToolButton::clicked, this, &TCompiler::OutputBrowse);
    connect(ui_->CompileButton, &QPushButton::clicked, this, &TCompiler::CompileClick);
    connect(ui_->CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

TCompiler::~TCompiler() = default;

// Only an empty output field gets the proposed name, so an output already chosen survives a new
// source; e.g. "/x/run.txt" proposes "/x/run".
void TCompiler::SetSource(const QString& path) {
    if (ui_->OutputEdit->text().isEmpty())
        ui_->OutputEdit->setText(QString::fromStdString(LauncherNameFor(path.toStdString())));
    ui_->SourceEdit->setText(path);
}

void TCompiler::SetOutput(const QString& path) {
    ui_->OutputEdit->setText(path); // as typed: case matters here
}

namespace {

// Browsing starts at the program's folder until the field holds a path.
QString StartFolder(const QString& field) {
    return field.isEmpty() ? QString::fromStdString(ProgramFolder()) : field;
}

} // namespace

void TCompiler::SourceBrowse() {
    const QString file =
        QFileDialog::getOpenFileName(this, QString(), StartFolder(ui_->SourceEdit->text()));
    if (!file.isEmpty())
        SetSource(file);
}

void TCompiler::OutputBrowse() {
    // Overwriting is not confirmed in the file dialog because CompileClick asks before writing
    // over an existing file.
    const QString file = QFileDialog::getSaveFileName(
        this, QString(), StartFolder(ui_->OutputEdit->text()), "アプリケーション (*)", nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (!file.isEmpty())
        SetOutput(file);
}

void TCompiler::CompileClick() {
    const std::string source = ui_->SourceEdit->text().toStdString();
    const std::string output = ui_->OutputEdit->text().toStdString();
    if (!FileExists(source)) {
        QMessageBox::critical(this, "Muralto", QString::fromStdString(ScriptMissing(source)));
        return;
    }
    // An empty output returns without any message.
    if (output.empty())
        return;
    if (FileExists(output) &&
        QMessageBox::question(
            this, "Muralto",
            QString::fromStdString(output + "\r\nは既に存在します。上書きしてよろしいですか？")) !=
            QMessageBox::Yes)
        return;
    // CompileScript raises for a failed write or an output that is the source itself; a non-empty
    // return is its warning about missing header lines, shown beside the completion notice.
    try {
        const std::string warning = CompileScript(source, output);
        if (warning.empty())
            QMessageBox::information(this, "Muralto", "コンパイル終了");
        else
            QMessageBox::warning(this, "Muralto",
                                 QString::fromStdString("コンパイル終了\r\n" + warning));
    } catch (const std::exception& e) {
        QMessageBox::critical(this, "Muralto", QString::fromStdString(e.what()));
    }
}

} // namespace muralto

#include "moc_CofComp.cpp"
