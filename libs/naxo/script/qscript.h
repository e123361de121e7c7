// The front of the script compiler: reads a source file (and its imports) token by token,
// recognises statements and expressions and has the block builder turn them into the block
// tree that the code generator writes. Diagnostics go into the error list; parsing stops at
// the first statement that fails with an error.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qstring.h"
#include "naxo/script/qscriptblockbuilder.h"
#include "naxo/script/qscripterrors.h"
#include "naxo/script/qscriptlexer.h"
#include "naxo/script/qscripttypecontext.h"
#include "naxo/script/qscripttypeid.h"

class QScriptExFuncInterpreter;
class QScriptExFuncTable;
class QScriptTypeManager;

class QScript : public QScriptErrorSource {
 public:
  // Files open at once: the main file and this many nested imports.
  static constexpr int kMaxImportDepth = 500;
  // Guards against outside source that would exhaust the C++ stack or run for ever: how
  // deeply expressions (arguments, indexes) nest, how many elements one expression has,
  // how deep its tree grows, and how many expression attempts one statement may make.
  static constexpr int kMaxExpressionDepth = 32;
  static constexpr int kMaxElements = 1024;
  static constexpr int kMaxTreeDepth = 600;
  static constexpr int kMaxAttempts = 20000;

  QScript(const QScriptSignature& signature, QScriptExFuncInterpreter* interpreter,
          QScriptExFuncTable* functions, QScriptTypeManager* types);
  ~QScript() override;
  QScript(const QScript&) = delete;
  QScript& operator=(const QScript&) = delete;

  bool LoadScript(const char* fileName);
  // Compiles a text as if it were the file of that name (imports are looked up beside it).
  bool LoadText(const char* fileName, const std::string& text);

  QScriptErrorList* GetErrors() { return &errors; }
  QScriptBlockBuilder* GetBuilder() { return builder.get(); }
  QScriptTypeContext* GetTypeContext() { return types.get(); }
  void PrintTree() const;

  bool GetErrorPlace(std::string* file, int* line) const override;

  // Parts of the parser, public for the tests.
  QScriptCompBlocks::BaseBlock* ParseExpression(bool allowExternal,
                                                QScriptCompBlocks::BaseBlock* first);
  int GetWidth(QScriptCompBlocks::BaseBlock* block, bool* ok = nullptr);
  static QScriptCompBlocks::Constant* SwizzleComponent(const char* text);

 private:
  bool ParseAll();
  bool ParseStep();
  bool ParseStatement(int wordClass);
  int ClassifyToken() const;
  bool ParseDefinition(bool shared);
  bool ParseFunction();
  bool ParseDeclHead(bool shared, int* type, std::string* name, int* width);
  bool ParseArraySize(int* width);
  bool ParseIf();
  bool ParseElse();
  bool ParseWhile();
  bool ParseReturn();
  bool ParseImport();
  bool ParseExpressionStatement();
  bool CheckVariableName(const char* name);
  void AddValueStatement(QScriptCompBlocks::BaseBlock* root);
  bool OpenScopeAllowed();
  // The head of a block ends at "{" and the nesting allows one more; otherwise reports
  // (the message when "{" is missing) and deletes the head's blocks.
  bool OpensBlock(const char* missing, QScriptCompBlocks::BaseBlock* a,
                  QScriptCompBlocks::BaseBlock* b);

  QScriptCompBlocks::BaseBlock* ParseOperand();
  bool ParseSwizzle(std::vector<QScriptCompBlocks::BaseBlock*>* list);
  bool ParseCallArguments(QScriptFunctionDesc* desc);
  QScriptCompBlocks::FunctionCall* MatchExternalCall();
  std::string ExpectedText(const std::string& previous) const;
  bool CheckTypes(QScriptCompBlocks::BaseBlock* block);
  bool MatchWidths(QScriptCompBlocks::BaseBlock* block);

  void RewriteUnaryMinus(std::vector<QScriptCompBlocks::BaseBlock*>* list);
  void RewriteIncrement(std::vector<QScriptCompBlocks::BaseBlock*>* list);
  void RewriteCompoundAssign(std::vector<QScriptCompBlocks::BaseBlock*>* list);
  void BuildOperatorTree(std::vector<QScriptCompBlocks::BaseBlock*>* list);

  void NextToken();
  void SetTokenPosition(int index);
  bool PopLexer();
  bool PushLexer(std::unique_ptr<QScriptLexer> lexer);
  int Kind() const { return token.kind; }
  const char* Text() const { return token.text; }
  int Line() const { return token.line; }

  QScriptErrorList errors;
  QScriptLexer* lexer = nullptr;
  std::string fileName;
  QScriptToken token;
  std::vector<QScriptToken> history;
  int historyIndex = 0;
  std::unique_ptr<QScriptTypeContext> types;
  std::unique_ptr<QScriptBlockBuilder> builder;
  QScriptExFuncInterpreter* external;
  std::vector<std::unique_ptr<QScriptLexer>> lexers;
  // Where the last file ended, for the checks made after it.
  std::string lastFile;
  int lastLine = 0;
  int expressionDepth = 0;
  int attempts = 0;
};

bool QScriptIsComplete(const QScriptCompBlocks::BaseBlock* block);
bool QScriptCheckLValues(const QScriptCompBlocks::BaseBlock* block);
// Folds "/.." with the component before it, as long as the first ".." stands behind one.
std::string QScriptNormalizePath(const std::string& path);
