#include "foundation/ObjectMemo.h"

#include <QList>

namespace {

// A function-local list: memos are made at namespace scope in other files,
// whose order of construction is not known. Never destroyed: objects that
// forget themselves may go after it at exit.
QList<ObjectMemoBase*>& Memos() {
  static auto* memos = new QList<ObjectMemoBase*>;
  return *memos;
}

}  // namespace

ObjectMemoBase::ObjectMemoBase() { Memos().append(this); }

ObjectMemoBase::~ObjectMemoBase() { Memos().removeOne(this); }

void ObjectMemos::ForgetAll() {
  for (ObjectMemoBase* memo : Memos()) memo->Clear();
}

void ObjectMemos::Forget(const void* object) {
  for (ObjectMemoBase* memo : Memos()) memo->Forget(object);
}
