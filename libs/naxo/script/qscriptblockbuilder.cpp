/*
 * Builds the script as a tree of scopes, with current marking where new blocks go. Opening a
 * branch or loop pushes a scope and a jump whose target is still unknown; CloseScope then removes
 * the scope's variables, adds the end label and points the jump at it, so each opening needs its
 * close. Names are looked up in the locals and globals lists, which shrink as variables are
 * dropped while the definitions stay in the tree. AddFunctionSkips, AddMainEntry and RemoveGlobals
 * then work on the root scope.
 */
#include "naxo/script/qscriptblockbuilder.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "naxo/core/qdebug.h"
#include "naxo/script/qscriptlexer.h"
#include "naxo/script/qscripttypecontext.h"

using namespace QScriptCompBlocks;

// Multiplies by 33 and adds one character at a time: "a" gives 5381 * 33 + 97 = 177670. Unsigned
// arithmetic lets long names wrap, and the cast through signed char gives the same id where plain
// char is unsigned.
int QScriptSharedHash(const char* name) {
  std::uint32_t h = 5381;
  for (const char* p = name; p && *p; p++)
    h = h * 33u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
  return static_cast<int>(h);
}

QScriptBlockBuilder::QScriptBlockBuilder(QScriptTypeContext* typeContext)
    : types(typeContext), root(new Scope("root", nullptr, QSCRIPT_SCOPE_PLAIN, nullptr)), current(root) {}

QScriptBlockBuilder::~QScriptBlockBuilder() {
  delete root;
}

bool QScriptBlockBuilder::IdTaken(int first, int count) const {
  for (int i = 0; i < count; i++) {
    const long long id = static_cast<long long>(first) + i;
    if (usedIds.count(static_cast<int>(id))) return true;
  }
  return false;
}

bool QScriptBlockBuilder::AddBlock(BaseBlock* block) {
  if (block->type == kVariableDef) {
    auto* def = static_cast<VariableDef*>(block);
    const int n = std::max(def->arraySize, 1);
    // A shared variable must have the id its name hashes to, so a clash fails before anything is
    // changed instead of moving to a free id.
    if (def->section == 2) {
      const int h = QScriptSharedHash(def->name.c_str());
      if (IdTaken(h, n)) return false;
      def->variableId = h;
    } else {
      // Looks upward for n free ids in a row. With nextId 4 and id 5 taken, an array of 3 gets 6,
      // 7 and 8, and nextId becomes 9.
      int c = nextId;
      while (IdTaken(c, n))
        c++;
      def->variableId = c;
      nextId = c + n;
    }
    for (int i = 0; i < n; i++)
      usedIds[def->variableId + i] = 1;
    if (def->section == 0 && current == root) def->section = 1;
    if (def->section == 0) {
      locals.push_back(def);
    } else {
      globals.push_back(def);
    }
  }
  current->blocks.push_back(block);
  return true;
}

void QScriptBlockBuilder::OpenScope(const char* name, int kind, BaseBlock* closing) {
  auto* s = new Scope(name, current, kind, closing);
  current->blocks.push_back(s);
  current = s;
  depth++;
}

// The writer pushes the target address, then comes the value Goto tests. Goto jumps on zero, so
// the constant 0 that stands in for a null condition makes the jump unconditional. With a null
// label the writer waits for its target until CloseScope or CloseFunction sets it.
void QScriptBlockBuilder::AppendJump(PushMemAddress* label, BaseBlock* condition, int tag) {
  auto* w = new PushMemWriter(tag);
  if (label) Target(w, label);
  current->blocks.push_back(w);
  current->blocks.push_back(condition ? condition : new Constant(QSCRIPT_TYPE_INT, "0"));
  current->blocks.push_back(new Goto());
}

void QScriptBlockBuilder::BeginIf(BaseBlock* condition) {
  OpenScope("if", QSCRIPT_SCOPE_IF, nullptr);
  AppendJump(nullptr, condition);
}

// The branches of a chain share one label x, kept right behind the last branch. For if, elseif,
// else the parent ends up with the three scopes and then x; the first two scopes end in a jump to
// x followed by their own end label, where a failed condition lands. A finished else cannot be
// continued, as its kind is not accepted.
bool QScriptBlockBuilder::BeginElse(BaseBlock* condition) {
  if (current->blocks.empty()) return false;
  PushMemAddress* x = nullptr;
  if (current->blocks.back()->type == kPushMemAddress) {
    x = static_cast<PushMemAddress*>(current->blocks.back());
    current->blocks.pop_back();
  }
  BaseBlock* last = current->blocks.empty() ? nullptr : current->blocks.back();
  auto* s = last && last->type == kScope ? static_cast<Scope*>(last) : nullptr;
  if (!s || (s->kind != QSCRIPT_SCOPE_IF && s->kind != QSCRIPT_SCOPE_ELSEIF) || s->blocks.empty() ||
      s->blocks.back()->type != kPushMemAddress) {
    // The label goes back where it was: it may have writers already.
    if (x) current->blocks.push_back(x);
    return false;
  }
  // The end label comes off for a moment because the jump to x has to stand before it; otherwise a
  // failed condition would run that jump too and skip the new branch.
  BaseBlock* e = s->blocks.back();
  s->blocks.pop_back();
  if (!x) x = new PushMemAddress();
  Scope* keep = current;
  current = s;
  AppendJump(x, nullptr);
  current = keep;
  s->blocks.push_back(e);
  if (condition) {
    OpenScope("elseif", QSCRIPT_SCOPE_ELSEIF, nullptr);
    AppendJump(nullptr, condition);
  } else {
    OpenScope("else", QSCRIPT_SCOPE_ELSE, nullptr);
  }
  current->enclosing->blocks.push_back(x);
  return true;
}

// CloseScope relies on this layout: the start label at index 0 and the writer of the condition's
// jump at index 1. The step is just stored here and placed after the body on closing.
void QScriptBlockBuilder::BeginWhile(BaseBlock* condition, BaseBlock* step) {
  OpenScope("while", QSCRIPT_SCOPE_WHILE, step);
  current->blocks.push_back(new PushMemAddress());
  AppendJump(nullptr, condition);
}

bool QScriptBlockBuilder::BeginFunction(const char* name, QScriptFunctionDesc* descriptor) {
  std::unique_ptr<QScriptFunctionDesc> desc(descriptor);
  if (currentFunction) return false;
  OpenScope(name, QSCRIPT_SCOPE_FUNCTION, nullptr);
  desc->entry = new PushMemAddress();
  current->blocks.push_back(desc->entry);
  BeginLock();
  // AddFunctionCall pushes the arguments in list order, which leaves the last one on top of the
  // stack, so the parameters are filled from last to first.
  for (size_t i = desc->parameters.size(); i-- > 0;) {
    VariableDef* p = desc->parameters[i];
    if (!AddBlock(p)) return false;
    // The scope holds the parameter from here on; left in ownedParams, it would be deleted by the
    // descriptor as well.
    desc->ownedParams.erase(std::remove(desc->ownedParams.begin(), desc->ownedParams.end(), p),
                            desc->ownedParams.end());
    auto* assign = new Operator(kOpAssign);
    assign->left = new VariableCall(p);
    assign->width = p->arraySize;
    current->blocks.push_back(assign);
    current->blocks.push_back(new PopTop(nullptr, std::max(p->arraySize, 1)));
  }
  currentFunction = desc.get();
  const bool isNew = functions.count(name) == 0;
  if (isNew) functions[name] = std::move(desc);
  return isNew;
}

// The stack must look the same at the end label whether the body ran out or a return jumped there:
// the result, if any, above the return address. So the default value is pushed first, and the
// label follows the variable removals, which a return has already done on its own path.
void QScriptBlockBuilder::CloseFunction() {
  const int rt = currentFunction->returnType;
  if (rt != QSCRIPT_TYPE_VOID) current->blocks.push_back(new Constant(rt, ""));
  RemoveScopeVariables(current);
  auto* f = new PushMemAddress();
  // Every return of the function (tag 1), nested scopes included, jumps to its end.
  std::vector<Scope*> pending{current};
  while (!pending.empty()) {
    Scope* s = pending.back();
    pending.pop_back();
    for (BaseBlock* b : s->blocks) {
      if (b->type == kScope) pending.push_back(static_cast<Scope*>(b));
      if (b->type == kPushMemWriter && static_cast<PushMemWriter*>(b)->tag == 1 &&
          !static_cast<PushMemWriter*>(b)->target)
        Target(static_cast<PushMemWriter*>(b), f);
    }
  }
  current->blocks.push_back(f);
  EndLock();
  // The return address lies one place below the result and must be on top for the Goto; in a void
  // function it already is.
  if (rt != QSCRIPT_TYPE_VOID) current->blocks.push_back(new StackObjToTop(1, nullptr));
  current->blocks.push_back(new Constant(QSCRIPT_TYPE_INT, "0"));
  current->blocks.push_back(new Goto());
  currentFunction = nullptr;
}

bool QScriptBlockBuilder::AddReturn(BaseBlock* value) {
  if (!currentFunction) return false;
  if (value) {
    current->blocks.push_back(value);
    current->blocks.push_back(new Convert(currentFunction->returnType, nullptr));
  }
  for (Scope* s = current; s && s->enclosing; s = s->enclosing) {
    // Only the current scope's variables leave the lists: the statements behind the return
    // in the enclosing scopes still see theirs.
    const bool drop = s == current;
    // Goes by index from the end because RemoveVariable appends to current->blocks, which is this
    // same vector when s is current; an iterator could become invalid, and the appended blocks
    // need no visit.
    for (size_t i = s->blocks.size(); i-- > 0;) {
      if (s->blocks[i]->type == kVariableDef)
        RemoveVariable(static_cast<VariableDef*>(s->blocks[i])->name.c_str(), drop);
    }
    if (s->kind == QSCRIPT_SCOPE_FUNCTION) break;
  }
  AppendJump(nullptr, nullptr, 1);
  return true;
}

// The order of the blocks decides what the function finds on the stack: the return address, the
// arguments above it, and on top the entry address and zero for the Goto. Execution comes back at
// r.
bool QScriptBlockBuilder::AddFunctionCall(const char* name, std::vector<BaseBlock*>* args) {
  QScriptFunctionDesc* d = FindFunction(name);
  if (!d) return false;
  auto* call = new FunctionCall(d->returnType, d->returnWidth, name);
  auto* r = new PushMemAddress();
  auto* back = new PushMemWriter(0);
  Target(back, r);
  call->blocks.push_back(back);
  for (BaseBlock* a : *args)
    call->blocks.push_back(a);
  args->clear();
  auto* enter = new PushMemWriter(0);
  Target(enter, d->entry);
  call->blocks.push_back(enter);
  call->blocks.push_back(new Constant(QSCRIPT_TYPE_INT, "0"));
  call->blocks.push_back(new Goto());
  call->blocks.push_back(r);
  current->blocks.push_back(call);
  return true;
}

bool QScriptBlockBuilder::CloseScope() {
  if (!current->enclosing) return false;
  switch (current->kind) {
    case QSCRIPT_SCOPE_FUNCTION:
      CloseFunction();
      break;
    case QSCRIPT_SCOPE_IF:
    case QSCRIPT_SCOPE_ELSEIF: {
      RemoveScopeVariables(current);
      auto* e = new PushMemAddress();
      if (!current->blocks.empty() && current->blocks.front()->type == kPushMemWriter)
        Target(static_cast<PushMemWriter*>(current->blocks.front()), e);
      current->blocks.push_back(e);
      break;
    }
    case QSCRIPT_SCOPE_WHILE: {
      // The finished loop is: start label, exit jump, body, variable removals, step, jump back,
      // end label. The variables go on each pass because the next one defines them again, and the
      // exit jump skips the removals since nothing is defined then.
      RemoveScopeVariables(current);
      BaseBlock* step = current->closing;
      current->closing = nullptr;
      if (step) {
        // A value left by the step would make the stack grow on each pass. An operator of width 3
        // needs three pops.
        const int t = types->GetBlockType(step);
        current->blocks.push_back(step);
        if (t != QSCRIPT_TYPE_NONE && t != QSCRIPT_TYPE_VOID) {
          const int w = step->type == kOperator ? static_cast<Operator*>(step)->width : 1;
          current->blocks.push_back(new PopTop(nullptr, std::max(w, 1)));
        }
      }
      auto* start = current->blocks.size() > 0 && current->blocks[0]->type == kPushMemAddress
                        ? static_cast<PushMemAddress*>(current->blocks[0])
                        : nullptr;
      AppendJump(start, nullptr);
      auto* e = new PushMemAddress();
      if (current->blocks.size() > 1 && current->blocks[1]->type == kPushMemWriter)
        Target(static_cast<PushMemWriter*>(current->blocks[1]), e);
      current->blocks.push_back(e);
      break;
    }
    default:
      RemoveScopeVariables(current);
      break;
  }
  current = current->enclosing;
  depth--;
  return true;
}

QScriptFunctionDesc* QScriptBlockBuilder::FindFunction(const char* name) const {
  auto it = functions.find(name ? name : "");
  return it == functions.end() ? nullptr : it->second.get();
}

// Locals below the newest lock mark are hidden: with a mark of 2, the search starts at index 2, so
// a function does not see the locals outside it.
VariableDef* QScriptBlockBuilder::FindLocal(const char* name) const {
  const size_t from = lockMarks.empty() ? 0 : static_cast<size_t>(lockMarks.back());
  for (size_t i = from; i < locals.size(); i++)
    if (locals[i]->name == name) return locals[i];
  return nullptr;
}

VariableDef* QScriptBlockBuilder::FindGlobal(const char* name) const {
  for (VariableDef* d : globals)
    if (d->name == name) return d;
  return nullptr;
}

VariableDef* QScriptBlockBuilder::FindVariable(const char* name) const {
  if (!name) return nullptr;
  VariableDef* d = FindLocal(name);
  return d ? d : FindGlobal(name);
}

bool QScriptBlockBuilder::IsNameFree(const char* name) const {
  return QScriptClassifyWord(name) == QSCRIPT_WORD_OTHER && !FindVariable(name) &&
         !FindFunction(name);
}

BaseBlock* QScriptBlockBuilder::TakeLastBlock() {
  if (current->blocks.empty()) return nullptr;
  BaseBlock* b = current->blocks.back();
  current->blocks.pop_back();
  return b;
}

BaseBlock* QScriptBlockBuilder::PeekLastBlock() const {
  return current->blocks.empty() ? nullptr : current->blocks.back();
}

// With drop false the removal is added to the code but the name can still be found, as a return
// needs for the statements behind it. The definition itself stays in its scope, since the
// VariableRemove points to it.
bool QScriptBlockBuilder::RemoveVariable(const char* name, bool drop) {
  VariableDef* d = FindVariable(name);
  if (!d) return false;
  current->blocks.push_back(new VariableRemove(d));
  if (drop) {
    auto& list = d->section == 0 ? locals : globals;
    list.erase(std::remove(list.begin(), list.end(), d), list.end());
  }
  return true;
}

void QScriptBlockBuilder::RemoveScopeVariables(Scope* scope) {
  if (!scope) return;
  const bool drop = scope == current;
  for (size_t i = scope->blocks.size(); i-- > 0;) {
    if (scope->blocks[i]->type == kVariableDef)
      RemoveVariable(static_cast<VariableDef*>(scope->blocks[i])->name.c_str(), drop);
  }
}

void QScriptBlockBuilder::RemoveAllScopeVariables() {
  for (Scope* s = current; s && s->enclosing; s = s->enclosing)
    RemoveScopeVariables(s);
}

void QScriptBlockBuilder::BeginLock() {
  lockMarks.push_back(static_cast<int>(locals.size()));
  current->blocks.push_back(new VarLock());
}

void QScriptBlockBuilder::EndLock() {
  if (!lockMarks.empty()) lockMarks.pop_back();
  current->blocks.push_back(new VarUnLock());
}

// Code running through root has to pass over function bodies. A definition, a function and a call
// become definition, writer, 0, Goto, function, label, call. A second run would wrap the functions
// again.
bool QScriptBlockBuilder::AddFunctionSkips() {
  std::vector<BaseBlock*> out;
  for (BaseBlock* b : root->blocks) {
    if (b->type == kScope && static_cast<Scope*>(b)->kind == QSCRIPT_SCOPE_FUNCTION) {
      auto* label = new PushMemAddress();
      auto* w = new PushMemWriter(0);
      Target(w, label);
      out.push_back(w);
      out.push_back(new Constant(QSCRIPT_TYPE_INT, "0"));
      out.push_back(new Goto());
      out.push_back(b);
      out.push_back(label);
    } else {
      out.push_back(b);
    }
  }
  root->blocks = out;
  return true;
}

bool QScriptBlockBuilder::AddMainEntry() {
  QScriptFunctionDesc* main = FindFunction("Main");
  if (!main) return true;
  // Fails before root is touched when something in the script already jumps to Main's entry.
  if (!main->entry->writers.empty()) return false;
  auto* end = new PushMemAddress();
  auto* back = new PushMemWriter(0);
  Target(back, end);
  auto* enter = new PushMemWriter(0);
  Target(enter, main->entry);
  root->blocks.insert(root->blocks.begin(),
                      {back, enter, new Constant(QSCRIPT_TYPE_INT, "0"), new Goto()});
  root->blocks.push_back(end);
  return true;
}

bool QScriptBlockBuilder::RemoveGlobals() {
  Scope* keep = current;
  current = root;
  while (!globals.empty()) {
    const std::string name = globals.back()->name;
    if (!RemoveVariable(name.c_str(), true)) globals.pop_back();
  }
  current = keep;
  return true;
}

void QScriptBlockBuilder::PrintScope(const Scope* scope, std::string* indent) const {
  QScriptDumpBlock(scope, indent, "");
}
