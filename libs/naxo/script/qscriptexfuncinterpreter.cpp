/*
 * Keeps the external functions by id and answers the parser's questions about them. AddExtFunc has
 * to come first, since the setters and AddParam refuse an id that has no entry. The pattern
 * searches find candidates by text, the getters supply the types and widths to choose among them,
 * and Expand fills the block list of the chosen call.
 */
#include "naxo/script/qscriptexfuncinterpreter.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/script/qscriptcompblocks.h"
#include "naxo/script/qscriptfilefunctions.h"

QScriptExFuncInterpreter::QScriptExFuncInterpreter() {
  // Runs before a host can add anything, so the ids registered here are refused to the host later.
  QScriptRegisterFileFunctions(this);
}

const QScriptExFuncDesc* QScriptExFuncInterpreter::Find(int id) const {
  auto it = functions.find(id);
  return it == functions.end() ? nullptr : it->second.get();
}

QScriptExFuncDesc* QScriptExFuncInterpreter::Find(int id) {
  auto it = functions.find(id);
  return it == functions.end() ? nullptr : it->second.get();
}

bool QScriptExFuncInterpreter::AddExtFunc(int id, QScriptExFuncExpansion expansion,
                                          const char* pattern) {
  if (!pattern) pattern = "";
  // The parser takes the first token of a call as a word and tries parameters only after it. This
  // is a warning only; the entry is still added.
  if (pattern[0] == '$')
    qwarn(
        "QScriptExFuncInterpreter::AddExtFunc External functions can not start with a "
        "parameter. %s\n",
        pattern);
  if (functions.count(id)) return false;
  auto desc = std::make_unique<QScriptExFuncDesc>();
  desc->expansion = expansion;
  desc->pattern = pattern;
  functions[id] = std::move(desc);
  return true;
}

bool QScriptExFuncInterpreter::SetReturnType(int id, int type, int width) {
  QScriptExFuncDesc* d = Find(id);
  // 10001 is what returnType holds in a new entry, and it can't be set explicitly.
  if (!d || type == 10001) return false;
  d->returnType = type;
  d->returnWidth = width;
  return true;
}

bool QScriptExFuncInterpreter::SetReturnWidth(int id, int n) {
  QScriptExFuncDesc* d = Find(id);
  if (!d) return false;
  // Widths of 1 and less are stored as 0: 4 stays 4, 1 becomes 0. The parser's GetWidth raises 0
  // to 1 again.
  d->returnWidth = n > 1 ? n : 0;
  return true;
}

// The order of calls is the order of the parameters. Both vectors grow together, so one index
// serves for type and width.
bool QScriptExFuncInterpreter::AddParam(int id, int type, int width) {
  QScriptExFuncDesc* d = Find(id);
  if (!d || width == 0) return false;
  d->paramTypes.push_back(type);
  d->paramWidths.push_back(width);
  return true;
}

// Compares characters, not words: "op" would match "open.$". The parser passes text ending in "."
// to stay on word boundaries.
bool QScriptExFuncInterpreter::HasPatternPrefix(const char* text) const {
  if (!text || !*text) return false;
  for (const auto& [id, d] : functions)
    if (std::strncmp(d->pattern.cstr(), text, std::strlen(text)) == 0) return true;
  return false;
}

// Functions may share a pattern and differ in their parameter types, so every match is returned,
// in ascending id order.
std::vector<int> QScriptExFuncInterpreter::FindIdsByPattern(const char* text) const {
  std::vector<int> ids;
  if (!text) return ids;
  for (const auto& [id, d] : functions)
    if (std::strcmp(d->pattern.cstr(), text) == 0) ids.push_back(id);
  return ids;
}

std::vector<int> QScriptExFuncInterpreter::FindIdsByPrefix(const char* text) const {
  std::vector<int> ids;
  if (!text || !*text) return ids;
  for (const auto& [id, d] : functions)
    if (std::strncmp(d->pattern.cstr(), text, std::strlen(text)) == 0) ids.push_back(id);
  return ids;
}

qstring QScriptExFuncInterpreter::GetPattern(int id) const {
  const QScriptExFuncDesc* d = Find(id);
  return d ? d->pattern : qstring("");
}

std::vector<int> QScriptExFuncInterpreter::GetParamTypes(int id) const {
  const QScriptExFuncDesc* d = Find(id);
  return d ? d->paramTypes : std::vector<int>();
}

std::vector<int> QScriptExFuncInterpreter::GetParamWidths(int id) const {
  const QScriptExFuncDesc* d = Find(id);
  return d ? d->paramWidths : std::vector<int>();
}

// An unknown id gives 0, unlike the 10001 of an entry whose type was not set.
int QScriptExFuncInterpreter::GetReturnType(int id) const {
  const QScriptExFuncDesc* d = Find(id);
  return d ? d->returnType : 0;
}

int QScriptExFuncInterpreter::GetReturnWidth(int id) const {
  const QScriptExFuncDesc* d = Find(id);
  return d ? d->returnWidth : 0;
}

QScriptExFuncExpansion QScriptExFuncInterpreter::GetExpansion(int id) const {
  const QScriptExFuncDesc* d = Find(id);
  return d ? d->expansion : nullptr;
}

bool QScriptExFuncInterpreter::Expand(int id, QScriptCompBlocks::FunctionCall* block,
                                      std::vector<QScriptCompBlocks::BaseBlock*>* arguments) const {
  const QScriptExFuncDesc* d = Find(id);
  if (!d || !block || !arguments) return false;
  if (d->expansion) return d->expansion(id, block, arguments);
  return DefaultExpansion(arguments, id, block);
}

bool QScriptExFuncInterpreter::DefaultExpansion(
    std::vector<QScriptCompBlocks::BaseBlock*>* arguments, int id,
    QScriptCompBlocks::FunctionCall* block) {
  // Arguments a and b give the list a, b, extfunc, so the values are in place when the function
  // runs. The caller's vector is left filled, but its blocks now belong to the call and must not
  // be deleted through it.
  for (QScriptCompBlocks::BaseBlock* a : *arguments)
    block->blocks.push_back(a);
  block->blocks.push_back(new QScriptCompBlocks::ExternalFunc(id));
  return true;
}
