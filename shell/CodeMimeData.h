#pragma once
// Generated code on the clipboard without a copy made in advance: the bytes are shared with
// the window, and the text is made only when a program asks for it, so copying code of a
// hundred megabytes takes no time and at most one more copy of it while it is pasted.

#include "SourceEncoding.h"

#include <QMimeData>

#include <memory>
#include <string>

namespace vellorin {

class CodeMimeData : public QMimeData {
    Q_OBJECT

public:
    CodeMimeData(std::shared_ptr<const std::string> bytes, SourceEncoding encoding);

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::shared_ptr<const std::string> mBytes;
    SourceEncoding mEncoding;
};

} // namespace vellorin
