#include "CofComp.h"

#include "RunFile.h"
#include "base/ComponentStream.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SharedLibrary.h"
#include "ui_CofComp.h"

#include <QFileDialog>
#include <QMessageBox>

namespace muralto {

namespace {

// A launcher with a script is small; anything far larger is no launcher of ours.
constexpr size_t kMaxLauncherBytes = 64u << 20;

std::string ScriptMissing(const std::string& script) {
    return script + "\r\nは存在しません。";
}

} // namespace

std::string CompileScript(const std::string& script, const std::string& output) {
    if (!FileExists(script))
        throw Exception(ScriptMissing(script));
    if (SameFile(script, output))
        throw Exception(output + "\r\nはソースファイルです。別の作成ファイルを指定して下さい。");
    // The script is read before the output is touched.
    TCommandScript parsed;
    const bool hasHeader = parsed.LoadScript(script);
    TMemoryStream compiled;
    parsed.SaveCompiled(compiled);
    WriteFileAtomically(output, {RunFileBytes(), compiled.Bytes()}, 0755);
    if (!hasHeader)
        return "スクリプトの先頭に \"#\"、\"#MURALTO\"、\"#\" の3行がないため、"
               "コマンドのない空のスクリプトとしてコンパイルしました。";
    return {};
}

bool ReadLauncherScript(const std::string& launcher, TCommandScript& script, std::string& why) {
    const std::string_view own = RunFileBytes();
    const std::string head = ReadFileHead(launcher, own.size());
    if (head.size() != own.size() || head != own) {
        why = launcher + " is not a launcher made by this Muralto";
        return false;
    }
    std::string error;
    const auto library = SharedLibrary::Open(launcher, error);
    if (!library) {
        why = launcher + " cannot be loaded: " + error;
        return false;
    }
    auto* getSize = reinterpret_cast<int (*)()>(library->Symbol("GetSize"));
    const int size = getSize ? getSize() : -1;
    if (size != int(own.size())) {
        why = launcher + " answers another size than its launcher's";
        return false;
    }
    std::string bytes = ReadWholeFile(launcher);
    if (bytes.size() > kMaxLauncherBytes) {
        why = launcher + " is too large for a launcher";
        return false;
    }
    TMemoryStream stream(std::move(bytes));
    stream.Seek(size_t(size));
    script.LoadCompiled(stream);
    return true;
}

std::string LauncherNameFor(const std::string& script) {
    const size_t slash = script.rfind('/');
    const size_t dot = script.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
               ? script.substr(0, dot)
               : script + ".launcher";
}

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

void TCompiler::SetSource(const QString& path) {
    if (ui_->OutputEdit->text().isEmpty())
        ui_->OutputEdit->setText(QString::fromStdString(LauncherNameFor(path.toStdString())));
    ui_->SourceEdit->setText(path);
}

void TCompiler::SetOutput(const QString& path) {
    ui_->OutputEdit->setText(path); // as typed: case matters here
}

namespace {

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
    if (output.empty())
        return;
    if (FileExists(output) &&
        QMessageBox::question(
            this, "Muralto",
            QString::fromStdString(output + "\r\nは既に存在します。上書きしてよろしいですか？")) !=
            QMessageBox::Yes)
        return;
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
