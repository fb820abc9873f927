/*
 * Ties the shared parts together at construction; the settings are read by a separate, later call
 * that can fail.
 */
#include "app/app_context.h"

namespace velmora {

AppContext::AppContext(QString folder, Clock& clockRef, Dialogs& dialogsRef, Shell& shellRef,
                       std::shared_ptr<SecretBox> secrets)
    : programFolder(std::move(folder)), clock(clockRef), dialogs(dialogsRef), shell(shellRef),
      database(std::move(secrets)) {}

bool AppContext::OpenSettings() {
    // A failed open skips the load, so false can mean either step failed.
    return database.Open(DatabasePath()) && settings.Load(database);
}

} // namespace velmora
