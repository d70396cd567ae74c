/*
 * Loads Qt's own Simplified Chinese catalogue and adds it to the application's translators.
 */
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zt3 {

bool installQtChineseTranslation(QCoreApplication& application)
{
    auto* translator = new QTranslator(&application);
    // The translator is a child of the application, so it lives as long as the application; on
    // failure it is deleted at once.
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace zt3
