/*
 * Drives the parse of a script from its text to the finished block tree. LoadScript and LoadText
 * push a lexer and run ParseAll, which calls ParseStep until the innermost file ends and then
 * resumes the file that imported it. The parsers for if, else, while and functions read only the
 * head: they register the block with the builder and return behind '{', the body arrives as
 * further steps, and a later '}' closes the scope. All share one current token, a token history
 * for stepping back, and an error list that ParseStep clears after each step it gets through.
 */
#include "naxo/script/qscript.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "naxo/script/qscriptexfuncinterpreter.h"

using namespace QScriptCompBlocks;

namespace {

bool IsOperator(const BaseBlock* b) {
  return b && b->type == kOperator;
}

// Cuts at the last slash of either kind: "a/b.rsx" gives "a", a bare file name gives an empty
// string.
std::string Directory(const std::string& file) {
  const size_t slash = file.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

}  // namespace

// Each round removes one component and the ".." behind it: in "a/b/../c" the ".." is at 4 and its
// component starts at 2, so characters 2 to 6 go and "a/c" is left. A ".." at the very start, or
// the one in "a..b", ends the loop, so later ".." parts can remain in the result.
std::string QScriptNormalizePath(const std::string& in) {
  std::string path = in;
  std::replace(path.begin(), path.end(), '\\', '/');
  for (;;) {
    const size_t p = path.find("..");
    if (p == std::string::npos || p < 2 || path[p - 1] != '/') break;
    // The search starts before the slash in front of ".."; p is at least 2 here, so the unsigned p
    // - 2 can not wrap.
    size_t q = path.rfind('/', p - 2);
    q = q == std::string::npos ? 0 : q + 1;
    size_t end = p + 2;
    if (end < path.size() && path[end] == '/') end++;
    path.erase(q, end - q);
  }
  return path;
}

// Walks operators, conversions and swizzles down to their operands; a null anywhere on the way
// makes the whole tree incomplete. Other block types count as complete without a look at their
// children.
bool QScriptIsComplete(const BaseBlock* b) {
  if (!b) return false;
  if (b->type == kOperator) {
    auto* op = static_cast<const Operator*>(b);
    return op->left && op->right && QScriptIsComplete(op->left) && QScriptIsComplete(op->right);
  }
  if (b->type == kConvert || b->type == kSwizzle) return b->child && QScriptIsComplete(b->child);
  return true;
}

// Each assignment must have a plain variable call on its left, so a swizzle or a constant there
// fails. Null and blocks that are not operators pass, which ends the recursion.
bool QScriptCheckLValues(const BaseBlock* b) {
  if (!IsOperator(b)) return true;
  auto* op = static_cast<const Operator*>(b);
  if (op->kind == kOpAssign && (!op->left || op->left->type != kVariableCall)) return false;
  return QScriptCheckLValues(op->left) && QScriptCheckLValues(op->right);
}

QScript::QScript(const QScriptSignature& signature, QScriptExFuncInterpreter* interpreter,
                 QScriptExFuncTable* functions, QScriptTypeManager* typeManager)
    : errors(this),
      types(std::make_unique<QScriptTypeContext>(signature, functions, typeManager)),
      builder(std::make_unique<QScriptBlockBuilder>(types.get())),
      external(interpreter) {}

QScript::~QScript() {
  // The tree goes before the type context it was built with.
  builder.reset();
}

// Uses the line of the current token, so after stepping back an error is placed at the token being
// parsed again, not at the furthest one read. False means that no file has been read yet.
bool QScript::GetErrorPlace(std::string* file, int* line) const {
  if (lexer) {
    *file = lexer->GetFileName().cstr();
    *line = token.line;
    return true;
  }
  // The checks after the last file (open scopes, the entry function) are reported at its end.
  if (lastFile.empty()) return false;
  *file = lastFile;
  *line = lastLine;
  return true;
}

// After a step back, tokens are replayed from the history, and the lexer is read only once the
// history is used up. The lexer's state is restored with each replayed token, so that reading goes
// on behind the right one.
void QScript::NextToken() {
  if (!lexer) return;
  if (historyIndex + 1 < static_cast<int>(history.size())) {
    historyIndex++;
    token = history[static_cast<size_t>(historyIndex)];
    lexer->RestoreState(token);
    return;
  }
  lexer->Next();
  lexer->SaveState(&token);
  history.push_back(token);
  historyIndex = static_cast<int>(history.size()) - 1;
}

// A negative index steps back by one token; any other is a position in the history, cut to its
// last entry.
void QScript::SetTokenPosition(int index) {
  if (!lexer || history.empty()) return;
  if (index < 0) {
    historyIndex = std::max(historyIndex - 1, 0);
  } else {
    historyIndex = std::min(index, static_cast<int>(history.size()) - 1);
  }
  token = history[static_cast<size_t>(historyIndex)];
  lexer->RestoreState(token);
}

// Positions in the history belong to one lexer, so it starts again with the new lexer's present
// state as entry 0. An index kept from before the push must not be used afterwards.
bool QScript::PushLexer(std::unique_ptr<QScriptLexer> l) {
  lexers.push_back(std::move(l));
  lexer = lexers.back().get();
  history.clear();
  lexer->SaveState(&token);
  history.push_back(token);
  historyIndex = 0;
  return true;
}

bool QScript::PopLexer() {
  if (lexers.empty()) return false;
  // Name and line are copied before pop_back destroys the lexer, for errors reported once no file
  // is open.
  lastFile = lexers.back()->GetFileName().cstr();
  lastLine = token.line;
  lexers.pop_back();
  if (lexers.empty()) {
    lexer = nullptr;
    history.clear();
    historyIndex = 0;
    return false;
  }
  // The importing file goes on at the token its lexer was left on; what it read before the import
  // can no longer be stepped back to.
  lexer = lexers.back().get();
  history.clear();
  lexer->SaveState(&token);
  history.push_back(token);
  historyIndex = 0;
  return true;
}

// The ending must be exactly ".rsx" in lower case; a null name becomes an empty path and fails the
// same test.
bool QScript::LoadScript(const char* name) {
  std::string path = name ? name : "";
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".rsx") != 0) {
    qwarn("QScript::LoadScript: Extension not supported '%s'.", path.c_str());
    return false;
  }
  if (!QFileExists(path.c_str())) {
    qwarn("QScript::LoadScript: File '%s' does not exist.", path.c_str());
    return false;
  }
  auto l = std::make_unique<QScriptLexer>();
  if (!l->Load(path.c_str())) {
    qwarn("QScript::LoadScript: File '%s' does not exist.", path.c_str());
    return false;
  }
  fileName = path;
  // Clearing the list destroys the lexer that the raw pointer may still name, so PushLexer has to
  // follow before anything uses it.
  lexers.clear();
  PushLexer(std::move(l));
  return ParseAll();
}

bool QScript::LoadText(const char* name, const std::string& text) {
  fileName = name ? name : "";
  auto l = std::make_unique<QScriptLexer>();
  l->LoadText(fileName.c_str(), text);
  lexers.clear();
  PushLexer(std::move(l));
  return ParseAll();
}

// Handles one brace, semicolon or statement. False ends the whole parse and leaves the messages in
// the list; semicolons are merely skipped, so no statement parser here asks for one.
bool QScript::ParseStep() {
  const int before = historyIndex;
  // An import changes the lexer and restarts the history, so the index alone would not tell
  // whether the statement moved on.
  const QScriptLexer* was = lexer;
  bool ok = true;
  switch (Kind()) {
    case QSCRIPT_TOKEN_RBRACE:
      builder->CloseScope();
      NextToken();
      break;
    case QSCRIPT_TOKEN_LBRACE:
      if (!OpenScopeAllowed()) return false;
      builder->OpenScope("bracketed", QSCRIPT_SCOPE_PLAIN, nullptr);
      NextToken();
      break;
    case QSCRIPT_TOKEN_SEMICOLON:
      NextToken();
      break;
    default:
      // The limit kMaxAttempts holds for a single statement, so the count starts again here.
      attempts = 0;
      ok = ParseStatement(-1);
      if (!ok && errors.MaxLevel() > 1) return false;
      // A statement dropped without a message still moves on, so that parsing always ends.
      if (!ok && lexer == was && historyIndex <= before) NextToken();
      break;
  }
  // Messages too mild to stop the parse are dropped, or they would still count in MaxLevel for the
  // next statement.
  errors.Clear();
  return true;
}

bool QScript::ParseAll() {
  errors.Clear();
  for (;;) {
    while (lexer && Kind() != QSCRIPT_TOKEN_END)
      if (!ParseStep()) return false;
    // False means that the last file is done; otherwise the loop carries on in the importing file.
    if (!PopLexer()) break;
  }
  // Scopes are checked only after all files, so a '{' left open in an import can be closed by the
  // file that imports it.
  if (builder->GetCurrentScope() != builder->GetRoot()) {
    errors.Add(QSCRIPT_FATAL, "Not all scopes are closed (missing '}').");
    if (errors.Count() == 0) return false;
    return false;
  }
  if (!builder->AddFunctionSkips()) return false;
  if (!builder->AddMainEntry()) {
    errors.Add(QSCRIPT_ERROR, "Function 'Main' is the script's entry and can not be called.");
    return false;
  }
  return builder->RemoveGlobals();
}

// Keywords win over type names: the type table is asked only about words that the keyword table
// does not know.
int QScript::ClassifyToken() const {
  const int c = QScriptClassifyWord(Text());
  if (c == QSCRIPT_WORD_OTHER && types->GetTypeID(Text()) != QSCRIPT_TYPE_NONE)
    return QSCRIPT_WORD_TYPE;
  return c;
}

bool QScript::CheckVariableName(const char* name) {
  if (name && name[0] == '$') return true;
  errors.Add(QSCRIPT_ERROR, "Variable '%s' must start with '$' sign.", name ? name : "");
  return false;
}

bool QScript::OpenScopeAllowed() {
  if (builder->GetScopeDepth() < QScriptBlockBuilder::kMaxScopeDepth) return true;
  errors.Add(QSCRIPT_ERROR, "Blocks are nested too deeply (at most %d).",
             QScriptBlockBuilder::kMaxScopeDepth);
  return false;
}

bool QScript::OpensBlock(const char* missing, BaseBlock* a, BaseBlock* b) {
  if (Kind() != QSCRIPT_TOKEN_LBRACE) errors.Add(QSCRIPT_ERROR, "%s", missing);
  // Testing the brace again keeps a missing '{' to one message, without the one about nesting.
  if (Kind() == QSCRIPT_TOKEN_LBRACE && OpenScopeAllowed()) return true;
  delete a;
  delete b;
  return false;
}

// A negative wordClass means that the current token still has to be classified.
bool QScript::ParseStatement(int wordClass) {
  const int cls = wordClass < 0 ? ClassifyToken() : wordClass;
  switch (cls) {
    case QSCRIPT_WORD_TYPE:
      return ParseDefinition(false);
    case QSCRIPT_WORD_SHARED:
      NextToken();
      return ParseDefinition(true);
    case QSCRIPT_WORD_IF:
      return ParseIf();
    case QSCRIPT_WORD_ELSE:
      return ParseElse();
    case QSCRIPT_WORD_WHILE:
      return ParseWhile();
    case QSCRIPT_WORD_FUNC:
      return ParseFunction();
    case QSCRIPT_WORD_RETURN:
      return ParseReturn();
    case QSCRIPT_WORD_INTERRUPT:
      builder->AddBlock(new Interrupt());
      NextToken();
      return true;
    case QSCRIPT_WORD_IMPORT:
      return ParseImport();
    case QSCRIPT_WORD_OTHER:
      return ParseExpressionStatement();
    default:
      errors.Add(QSCRIPT_ERROR, "Invalid operation '%s'.", Text());
      return false;
  }
}

bool QScript::ParseArraySize(int* width) {
  *width = 0;
  if (Kind() != QSCRIPT_TOKEN_LBRACKET) return true;
  errors.Add(QSCRIPT_ERROR, "Type has no array-support.");
  return false;
}

// Starts on the type word and ends on the token behind the name. The name is copied out before
// NextToken replaces the token it is read from.
bool QScript::ParseDeclHead(bool shared, int* type, std::string* name, int* width) {
  *type = types->GetTypeID(Text());
  if (shared && !types->IsShareable(*type)) {
    errors.Add(QSCRIPT_ERROR, "'%s' type can not be shared.", Text());
    return false;
  }
  NextToken();
  if (!builder->IsNameFree(Text())) {
    errors.Add(QSCRIPT_ERROR, "'%s' already exists as keyword, variable or function.", Text());
    return false;
  }
  if (!CheckVariableName(Text())) return false;
  *name = Text();
  NextToken();
  return ParseArraySize(width);
}

// A statement has no use for its value, so one that leaves a value gets a PopTop of the same width
// behind it; a void call gets none.
void QScript::AddValueStatement(BaseBlock* root) {
  builder->AddBlock(root);
  const int t = types->GetBlockType(root);
  if (t != QSCRIPT_TYPE_NONE && t != QSCRIPT_TYPE_VOID)
    builder->AddBlock(new PopTop(nullptr, GetWidth(root)));
}

bool QScript::ParseDefinition(bool shared) {
  int type = 0;
  int width = 0;
  std::string name;
  if (!ParseDeclHead(shared, &type, &name, &width)) return false;
  auto* def = new VariableDef(type, name.c_str(), 0);
  if (shared) def->section = 2;
  if (!builder->AddBlock(def)) {
    // A refused block still belongs to the caller. Once AddBlock has taken it, as in the check
    // below, it must not be deleted here.
    delete def;
    errors.Add(QSCRIPT_ERROR, "Index-hash of %s already exists. Change variable name.",
               name.c_str());
    return false;
  }
  if (shared && builder->GetCurrentScope() != builder->GetRoot()) {
    errors.Add(QSCRIPT_ERROR, "Shared variable '%s' can not be scoped.", name.c_str());
    return false;
  }
  if (Kind() != QSCRIPT_TOKEN_ASSIGN) return true;
  // The token is still on '=', and the new variable goes in as the element already read, so the
  // rest parses as an ordinary assignment to it.
  BaseBlock* root = ParseExpression(true, new VariableCall(def));
  if (!root) return false;
  AddValueStatement(root);
  return true;
}

// Reads the return type, the name, the parameters in parentheses and '{'. The description stays in
// a unique_ptr so that early returns free it, and is released only to BeginFunction.
bool QScript::ParseFunction() {
  NextToken();
  const int returnType = types->GetTypeID(Text());
  if (returnType == QSCRIPT_TYPE_NONE) {
    errors.Add(QSCRIPT_ERROR, "Function must have a return type.");
    return false;
  }
  NextToken();
  const std::string name = Text();
  if (Kind() == QSCRIPT_TOKEN_LBRACKET) {
    errors.Add(QSCRIPT_ERROR, "Type has no array-support.");
    return false;
  }
  if (!builder->IsNameFree(name.c_str())) {
    errors.Add(QSCRIPT_ERROR, "Function name already in use.");
    return false;
  }
  auto desc = std::make_unique<QScriptFunctionDesc>();
  desc->returnType = returnType;
  NextToken();
  if (Kind() != QSCRIPT_TOKEN_LPAREN) {
    errors.Add(QSCRIPT_ERROR, "Missing '('.");
    return false;
  }
  NextToken();
  if (Kind() != QSCRIPT_TOKEN_RPAREN) {
    for (;;) {
      int type = 0;
      int width = 0;
      std::string param;
      if (!ParseDeclHead(false, &type, &param, &width)) return false;
      auto* def = new VariableDef(type, param.c_str(), 0);
      desc->parameters.push_back(def);
      desc->ownedParams.push_back(def);
      if (Kind() == QSCRIPT_TOKEN_RPAREN) break;
      if (std::strcmp(Text(), ",") == 0) {
        NextToken();
        continue;
      }
      errors.Add(QSCRIPT_ERROR, "Expected ',' or ')'.");
      return false;
    }
  }
  NextToken();
  if (Kind() != QSCRIPT_TOKEN_LBRACE) {
    errors.Add(QSCRIPT_ERROR, "Missing '{'.");
    return false;
  }
  if (builder->GetCurrentFunction()) {
    errors.Add(QSCRIPT_ERROR, "Function '%s' can not be defined inside another function.",
               name.c_str());
    return false;
  }
  if (!OpenScopeAllowed()) return false;
  NextToken();
  return builder->BeginFunction(name.c_str(), desc.release());
}

bool QScript::ParseIf() {
  NextToken();
  BaseBlock* condition = ParseExpression(true, nullptr);
  if (!condition) {
    errors.Add(QSCRIPT_ERROR, "Invalid 'if' condition.");
    return false;
  }
  if (!OpensBlock("Expected '{' after if.", condition, nullptr)) return false;
  builder->BeginIf(condition);
  // The '{' is consumed here; left for ParseStep, it would open a second, plain scope.
  NextToken();
  return true;
}

// Covers "else" and "else if"; a null condition stands for the plain form.
bool QScript::ParseElse() {
  NextToken();
  BaseBlock* condition = nullptr;
  if (std::strcmp(Text(), "if") == 0) {
    NextToken();
    condition = ParseExpression(true, nullptr);
    if (!condition) return false;
  }
  if (!OpensBlock(condition ? "Expected '{' after if." : "Expected '{' after else.", condition,
                  nullptr))
    return false;
  if (!builder->BeginElse(condition)) {
    delete condition;
    errors.Add(QSCRIPT_ERROR, "Failed to create else.");
    return false;
  }
  NextToken();
  return true;
}

// An optional step expression may follow the condition, as in "while $i < 3 do $i = $i + 1 {".
// Until BeginWhile takes them, both trees must be deleted on failure.
bool QScript::ParseWhile() {
  NextToken();
  BaseBlock* condition = ParseExpression(true, nullptr);
  if (!condition) {
    errors.Add(QSCRIPT_ERROR, "Invalid condition.");
    return false;
  }
  BaseBlock* step = nullptr;
  if (std::strcmp(Text(), "do") == 0) {
    NextToken();
    step = ParseExpression(true, nullptr);
    if (!step) {
      delete condition;
      errors.Add(QSCRIPT_ERROR, "Invalid condition.");
      return false;
    }
  }
  if (!OpensBlock("Expected '{' after while.", condition, step)) return false;
  builder->BeginWhile(condition, step);
  NextToken();
  return true;
}

bool QScript::ParseReturn() {
  QScriptFunctionDesc* f = builder->GetCurrentFunction();
  if (!f) {
    errors.Add(QSCRIPT_ERROR, "Can only return inside a function.");
    return false;
  }
  // No value is read in a void function; anything written behind the return is parsed as the next
  // statement.
  if (f->returnType == QSCRIPT_TYPE_VOID) {
    NextToken();
    return builder->AddReturn(nullptr);
  }
  NextToken();
  BaseBlock* value = ParseExpression(true, nullptr);
  if (!value) {
    errors.Add(QSCRIPT_ERROR, "Expected valid operation.");
    return false;
  }
  if (!types->CanAssign(value, f->returnType)) {
    delete value;
    errors.Add(QSCRIPT_ERROR, "Can't convert types.");
    return false;
  }
  if (!builder->AddReturn(value)) {
    delete value;
    errors.Add(QSCRIPT_ERROR, "Return invalid.");
    return false;
  }
  return true;
}

// The name may be any expression that comes out as a string constant. It is looked up beside the
// importing file but must stay under the main script's folder: with "s/main.rsx" as main,
// "s/lib/a.rsx" may import "../b.rsx", which becomes "s/b.rsx", while the same import in the main
// file becomes "b.rsx" and is refused.
bool QScript::ParseImport() {
  NextToken();
  BaseBlock* e = ParseExpression(true, nullptr);
  if (!e || e->type != kConstant || static_cast<Constant*>(e)->typeId != QSCRIPT_TYPE_STRING) {
    delete e;
    errors.Add(QSCRIPT_ERROR, "Expected filename for 'import'");
    return false;
  }
  const std::string wanted = static_cast<Constant*>(e)->text;
  delete e;
  const std::string dir = Directory(lexer->GetFileName().cstr());
  // A file without a folder part imports from the working folder.
  const std::string path = QScriptNormalizePath(dir.empty() ? wanted : dir + "/" + wanted);
  // Imports stay inside the main script's folder: no absolute path, no way up.
  const std::string base = Directory(fileName);
  // The slash is part of the comparison, so that a base of "s" does not accept "s2/x.rsx".
  bool inside = base.empty() ? !path.empty() && path[0] != '/'
                             : path.compare(0, base.size() + 1, base + "/") == 0;
  // Normalizing can stop early, as at the name "a..b", so each component is checked for a ".."
  // that is left.
  for (size_t at = 0; inside && at <= path.size();) {
    const size_t slash = path.find('/', at);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    if (path.compare(at, end - at, "..") == 0 && end - at == 2) inside = false;
    at = end + 1;
  }
  if (!inside) {
    errors.Add(QSCRIPT_ERROR, "Import '%s' is outside the script's folder.", wanted.c_str());
    return false;
  }
  if (!QFileExists(path.c_str())) {
    errors.Add(QSCRIPT_ERROR, "File '%s' does not exist for import.", path.c_str());
    return false;
  }
  // The list includes the main file, so 500 nested imports pass and the next is refused. No record
  // of imported files is kept; a loop shows only by its depth.
  if (static_cast<int>(lexers.size()) > kMaxImportDepth) {
    errors.Add(QSCRIPT_FATAL, "Import loop detected.");
    return false;
  }
  auto l = std::make_unique<QScriptLexer>();
  if (!l->Load(path.c_str())) {
    errors.Add(QSCRIPT_ERROR, "File '%s' does not exist for import.", path.c_str());
    return false;
  }
  // Nothing of the import is parsed yet: ParseAll's next step reads from the new lexer.
  return PushLexer(std::move(l));
}

bool QScript::ParseExpressionStatement() {
  // The count tells whether ParseExpression reported something itself; the general message is
  // added only if it did not.
  const int before = errors.Count();
  const std::string word = Text();
  BaseBlock* root = ParseExpression(true, nullptr);
  if (root) {
    AddValueStatement(root);
    return true;
  }
  if (errors.Count() == before) errors.Add(QSCRIPT_ERROR, "Undeclared identifier '%s'.", Text());
  return false;
}

void QScript::PrintTree() const {
  qdbg("---- TREEPRINT START ----\n");
  std::string indent;
  builder->PrintScope(builder->GetRoot(), &indent);
  qdbg("---- TREEPRINT END ----\n");
}
