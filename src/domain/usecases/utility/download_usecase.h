#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/utility_reposity.h"

#include <memory>

// Downloads a file (a font, a white-noise track) to exactly the path the caller gave.
// Success true with the download's answer as data; no data when the download failed.
// A save path that names no file, or climbs out of its folder with "..", is refused
// with success false before anything is fetched: the path is usually built from a
// name the server sent.
class DownloadUseCase final : public UseCase<DynamicValue, DownloadParams> {
public:
    explicit DownloadUseCase(std::shared_ptr<UtilityReposity> utilityReposity);
    QCoro::Task<DataResponse<DynamicValue>> call(DownloadParams params) override;

    // Whether the path names a file in the folder it spells out.
    static bool isConfinedFilePath(const QString &savePath);

private:
    std::shared_ptr<UtilityReposity> utilityReposity_;
};
