#pragma once
// The user's preference domains: one dictionary of property-list values per
// application identifier, plus the global domain that every application sees.
// Reads and writes work on a copy in memory; Synchronize reconciles it with
// the stored copy.
//
// Every call is made on the main thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

#include "platform/preferences/PlistValue.h"

class PreferencesService {
 public:
  enum class User { Current, Any };
  enum class Host { Any, Current };

  virtual ~PreferencesService() = default;

  // The name of the global domain.
  static QString GlobalDomain() { return QStringLiteral("NSGlobalDomain"); }
  static bool IsGlobalDomain(const QString& domain);

  // Every value operation works on the current user's domain for any host.
  // A domain whose name cannot be stored raises InvalidArgumentException.

  // The value under key, or null when there is none. Containers come back as
  // copies: changing them changes nothing stored.
  virtual PlistRef CopyValue(const QString& key, const QString& domain) = 0;
  // Stores a copy of value under key; a null value removes the key. A value of
  // a kind no property list holds raises InvalidArgumentException.
  virtual void SetValue(const QString& key, const PlistRef& value, const QString& domain) = 0;
  // Sets every entry of keysToSet (a dictionary, or null for none), then
  // removes keysToRemove.
  virtual void SetMultiple(const PlistRef& keysToSet, const QStringList& keysToRemove,
                           const QString& domain) = 0;
  // Writes this process's changes and takes in what others stored meanwhile:
  // keys changed here since the last synchronise keep this process's value,
  // every other key takes the stored one. False when the domain could not be
  // written, or for a user and host other than the current user on any host.
  virtual bool Synchronize(const QString& domain, User user, Host host) = 0;
  // Like Synchronize, but the file may be written a moment later, once for a
  // whole burst of changes: what others stored is taken in now, and false
  // means the domain cannot be written now.
  virtual bool SynchronizeSoon(const QString& domain, User user, Host host) {
    return Synchronize(domain, user, host);
  }
  // Writes every change that still waits; false when one could not be written.
  virtual bool Flush() { return true; }
  // The application domains of the current user on any host (the global
  // domain left out), as stored; in no particular order.
  virtual QStringList ApplicationList() = 0;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
PreferencesService& preferences();
void SetPreferences(std::unique_ptr<PreferencesService> service);
}  // namespace Platform
