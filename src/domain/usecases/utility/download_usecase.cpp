#include "domain/usecases/utility/download_usecase.h"

#include <QFileInfo>
#include <QRegularExpression>

DownloadUseCase::DownloadUseCase(std::shared_ptr<UtilityReposity> utilityReposity)
    : utilityReposity_(std::move(utilityReposity))
{
}

bool DownloadUseCase::isConfinedFilePath(const QString &savePath)
{
    // Both separators count: on Windows a backslash in a name is a folder step too.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList segments = savePath.split(separators);
    const QString fileName = segments.last();
    if (fileName.isEmpty() || fileName == QLatin1String("."))
        return false;
    if (segments.contains(QStringLiteral("..")))
        return false;
    // An existing folder would leave the file's name to the download.
    return !QFileInfo(savePath).isDir();
}

QCoro::Task<DataResponse<DynamicValue>> DownloadUseCase::call(DownloadParams params)
{
    if (!isConfinedFilePath(params.savePath))
        co_return DataResponse<DynamicValue>::fail(makeFailure(
            {.message = QStringLiteral("The download's save path must name a file inside its folder: %1")
                            .arg(params.savePath)}));
    const auto answer = co_await utilityReposity_->download(params.url, params.savePath);
    co_return DataResponse<DynamicValue>{true, nullptr, answer.data};
}
