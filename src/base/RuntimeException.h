#pragma once
// The program's failures. Every operation that can fail throws one of these;
// the message and error number travel with it to whoever logs or shows it.

#include <QString>
#include <exception>

class RuntimeException : public std::exception {
 public:
  explicit RuntimeException(QString message = {}, int errorNumber = 0)
      : mMessage(std::move(message)), mErrorNumber(errorNumber), mUtf8(mMessage.toUtf8()) {}

  const QString& Message() const noexcept { return mMessage; }
  int ErrorNumber() const noexcept { return mErrorNumber; }
  // The class name shown in crash reports and logs.
  virtual QString ClassName() const { return QStringLiteral("RuntimeException"); }
  const char* what() const noexcept override { return mUtf8.constData(); }

 private:
  QString mMessage;
  int mErrorNumber;
  QByteArray mUtf8;
};

#define LUMETRA_DECLARE_EXCEPTION(Name)                                  \
  class Name : public RuntimeException {                                 \
   public:                                                               \
    using RuntimeException::RuntimeException;                            \
    QString ClassName() const override { return QStringLiteral(#Name); } \
  };

LUMETRA_DECLARE_EXCEPTION(NilObjectException)
LUMETRA_DECLARE_EXCEPTION(TypeMismatchException)
LUMETRA_DECLARE_EXCEPTION(OutOfBoundsException)
LUMETRA_DECLARE_EXCEPTION(InvalidArgumentException)
LUMETRA_DECLARE_EXCEPTION(KeyNotFoundException)
LUMETRA_DECLARE_EXCEPTION(IOException)
LUMETRA_DECLARE_EXCEPTION(UnsupportedOperationException)
LUMETRA_DECLARE_EXCEPTION(PlatformException)

#undef LUMETRA_DECLARE_EXCEPTION

// The message of a caught failure, as log lines and message boxes quote it.
inline QString FailureMessage(const std::exception& e) {
  if (auto runtime = dynamic_cast<const RuntimeException*>(&e)) return runtime->Message();
  return QString::fromUtf8(e.what());
}
