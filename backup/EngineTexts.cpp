#include "EngineTexts.h"

#include "SystemErrorText.h"

#include <zip.h>

namespace zb::backup {

QString systemMessage(int error, const Translator &tr) {
    return systemErrorText(error, tr);
}

QString zipLibraryMessage(int zipError, int systemError) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, zipError);
    const bool system = zip_error_system_type(&ze) == ZIP_ET_SYS && systemError != 0;
    if (system)
        ze.sys_err = systemError;
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return system ? systemErrorText(systemError, text) : text;
}

} // namespace zb::backup
