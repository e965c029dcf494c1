/*
 * Declares the script compiler's dialog, whose fields can also be filled from code through
 * SetSource and SetOutput before CompileClick is called.
 */
#pragma once
// The script compiler's window.
#include "ScriptCompile.h"

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TCompiler;
}

namespace muralto {

class TCompiler : public QDialog {
    Q_OBJECT
public:
    explicit TCompiler(QWidget* parent = nullptr);
    ~TCompiler() override;
    void SetSource(const QString& path);
    void SetOutput(const QString& path);
    void CompileClick();

private:
    void SourceBrowse();
    void OutputBrowse();
    std::unique_ptr<Ui::TCompiler> ui_;
};

} // namespace muralto
