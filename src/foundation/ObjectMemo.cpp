#include "foundation/ObjectMemo.h"

#include <QList>

namespace {

// A function-local list: memos are made at namespace scope in other files,
// whose order of construction is not known.
QList<ObjectMemoBase*>& Memos() {
  static QList<ObjectMemoBase*> memos;
  return memos;
}

}  // namespace

ObjectMemoBase::ObjectMemoBase() { Memos().append(this); }

ObjectMemoBase::~ObjectMemoBase() { Memos().removeOne(this); }

void ObjectMemos::ForgetAll() {
  for (ObjectMemoBase* memo : Memos()) memo->Clear();
}
