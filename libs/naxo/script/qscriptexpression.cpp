// Expressions: the element list of one source line, its rewrite passes and the operator
// tree; swizzles; calls of script functions and of the host's external functions.
#include <algorithm>
#include <cstring>
#include <map>

#include "naxo/core/qdebug.h"
#include "naxo/script/qscript.h"
#include "naxo/script/qscriptexfuncinterpreter.h"

using namespace QScriptCompBlocks;

namespace {

bool IsOp(const BaseBlock* b) {
  return b && b->type == kOperator;
}

// Casts without a check, so test IsOp first. An operator with an operand already counts as a
// finished value for the rewrite passes and the tree builder.
bool IsBare(const BaseBlock* b) {
  auto* op = static_cast<const Operator*>(b);
  return !op->left && !op->right;
}

void DeleteList(std::vector<BaseBlock*>* list) {
  for (BaseBlock* b : *list)
    delete b;
  list->clear();
}

// -1 marks a token that is no operator. "!" is missing because ParseExpression turns it into a
// comparison with 0.
int OperatorKindOfToken(int kind) {
  switch (kind) {
    case QSCRIPT_TOKEN_PERCENT: return kOpMod;
    case QSCRIPT_TOKEN_STAR: return kOpMul;
    case QSCRIPT_TOKEN_SLASH: return kOpDiv;
    case QSCRIPT_TOKEN_PLUS: return kOpAdd;
    case QSCRIPT_TOKEN_MINUS: return kOpSub;
    case QSCRIPT_TOKEN_EQUAL: return kOpEqual;
    case QSCRIPT_TOKEN_NOT_EQUAL: return kOpNotEqual;
    case QSCRIPT_TOKEN_LESS: return kOpLess;
    case QSCRIPT_TOKEN_GREATER: return kOpGreater;
    case QSCRIPT_TOKEN_LESS_EQUAL: return kOpLessEqual;
    case QSCRIPT_TOKEN_GREATER_EQUAL: return kOpGreaterEqual;
    case QSCRIPT_TOKEN_LOGICAL_OR: return kOpOr;
    case QSCRIPT_TOKEN_LOGICAL_AND: return kOpAnd;
    case QSCRIPT_TOKEN_ASSIGN: return kOpAssign;
    default: return -1;
  }
}

// Stops at the first node beyond the limit, so the check itself never recurses deeper than the
// limit allows. The null test has to come first: with limit 2, an operator over two constants
// passes, because the constants are visited with 1 and their null children with 0.
bool WithinDepth(const BaseBlock* b, int limit) {
  if (!b) return true;
  if (limit <= 0) return false;
  if (b->type == kOperator) {
    auto* op = static_cast<const Operator*>(b);
    if (!WithinDepth(op->left, limit - 1) || !WithinDepth(op->right, limit - 1)) return false;
  } else if (b->type == kFunctionCall) {
    for (const BaseBlock* c : static_cast<const FunctionCall*>(b)->blocks)
      if (!WithinDepth(c, limit - 1)) return false;
  } else if (b->type == kSwizzle) {
    for (const BaseBlock* c : static_cast<const Swizzle*>(b)->elements)
      if (!WithinDepth(c, limit - 1)) return false;
  }
  return WithinDepth(b->child, limit - 1);
}

}  // namespace

Constant* QScript::SwizzleComponent(const char* text) {
  if (!text) return nullptr;
  int value = -1;
  // The test of text[0] matters because strchr also finds the terminating zero, which would give
  // an empty text the index 8 % 4 = 0.
  if (text[0] && !text[1]) {
    const char* names = "xyzwrgba";
    const char* at = std::strchr(names, text[0]);
    // The names are two sets of four, so the remainder is the component: "z" at 2 and "b" at 6
    // both give 2.
    if (at) value = static_cast<int>(at - names) % 4;
  } else if (text[0] == 'm' && text[1] >= '0' && text[1] <= '3' && text[2] >= '0' &&
             text[2] <= '3' && !text[3]) {
    // Row and column become one index, row by row: "m12" gives 4 * 1 + 2 = 6.
    value = 4 * (text[1] - '0') + (text[2] - '0');
  }
  if (value < 0) return nullptr;
  return new Constant(QSCRIPT_TYPE_INT, std::to_string(value).c_str());
}

// The number of values a block yields, at least 1. When ok comes back false, for an empty array
// literal or a call without a result, the 1 has no meaning. An operator's width is 0 until
// MatchWidths has set it, so it reads as 1 before that pass.
int QScript::GetWidth(BaseBlock* b, bool* ok) {
  if (ok) *ok = true;
  int w = 1;
  if (!b) return 1;
  switch (b->type) {
    case kOperator: w = static_cast<Operator*>(b)->width; break;
    case kArrayDecl: {
      auto* a = static_cast<ArrayDecl*>(b);
      if (a->itemCount == 0) {
        if (ok) *ok = false;
        return 1;
      }
      w = 0;
      for (int i = 0; i < a->itemCount; i++)
        w += GetWidth(a->items[i], ok);
      break;
    }
    case kFunctionCall: {
      auto* f = static_cast<FunctionCall*>(b);
      if (f->resultType == QSCRIPT_TYPE_NONE || f->resultType == QSCRIPT_TYPE_VOID) {
        if (ok) *ok = false;
        return 1;
      }
      w = f->second;
      break;
    }
    case kCopyTopStack: w = static_cast<CopyTopStack*>(b)->count; break;
    case kSwizzle: w = static_cast<int>(static_cast<Swizzle*>(b)->elements.size()); break;
    default: w = 1; break;
  }
  return w < 1 ? 1 : w;
}

// Makes a block from the current token without moving on; the caller advances. Null means that the
// token is no operand by itself. Messages added here are provisional: ParseExpression goes on to
// try the word as a function name and trims them if that works.
BaseBlock* QScript::ParseOperand() {
  switch (Kind()) {
    case QSCRIPT_TOKEN_STRING: return new Constant(QSCRIPT_TYPE_STRING, Text());
    case QSCRIPT_TOKEN_INT: return new Constant(QSCRIPT_TYPE_INT, Text());
    case QSCRIPT_TOKEN_FLOAT: return new Constant(QSCRIPT_TYPE_FLOAT, Text());
    case QSCRIPT_TOKEN_WORD: break;
    default: return nullptr;
  }
  switch (QScriptClassifyWord(Text())) {
    case QSCRIPT_WORD_AND: return new Operator(kOpAnd);
    case QSCRIPT_WORD_OR: return new Operator(kOpOr);
    case QSCRIPT_WORD_TRUE: return new Constant(QSCRIPT_TYPE_INT, "1");
    case QSCRIPT_WORD_FALSE: return new Constant(QSCRIPT_TYPE_INT, "0");
    case QSCRIPT_WORD_OTHER: break;
    default: return nullptr;
  }
  // Types are looked up before variables, so a word that names a type is not taken as a variable.
  const int typeId = types->GetTypeID(Text());
  if (typeId != QSCRIPT_TYPE_NONE) {
    // A type word would start an array literal, which the language does not have.
    const int at = historyIndex;
    errors.Add(QSCRIPT_ERROR, "Type has no array-support.");
    errors.Add(QSCRIPT_ERROR, "Array declaration error for '%s%d'", types->GetTypeName(typeId).cstr(),
               0);
    SetTokenPosition(at);
    return nullptr;
  }
  if (VariableDef* d = builder->FindVariable(Text())) return new VariableCall(d);
  errors.Add(QSCRIPT_ERROR, "'%s' is not a valid constant value.", Text());
  return nullptr;
}

// Reads either a run of [index] parts or a "." with component names. On failure the list is
// emptied, and that is what ParseExpression tests, as it does not use the return value.
bool QScript::ParseSwizzle(std::vector<BaseBlock*>* list) {
  if (Kind() == QSCRIPT_TOKEN_LBRACKET) {
    do {
      NextToken();
      // The nested call stops at "]" by itself, because no element starts with that token.
      BaseBlock* index = ParseExpression(true, nullptr);
      if (!index) {
        errors.Add(QSCRIPT_ERROR, "Expected operation for swizzle.");
        DeleteList(list);
        return false;
      }
      list->push_back(index);
      if (Kind() != QSCRIPT_TOKEN_RBRACKET) {
        errors.Add(QSCRIPT_ERROR, "Expected '[' for swizzle.");
        DeleteList(list);
        return false;
      }
      NextToken();
    } while (Kind() == QSCRIPT_TOKEN_LBRACKET);
    // The loop has already moved past the last "]" to look for another "[". This undoes that step,
    // since ParseExpression advances once after each element.
    SetTokenPosition(-1);
    return true;
  }
  NextToken();
  const std::string word = Text();
  for (size_t i = 0; i < word.size();) {
    // Each part is one character plus the digits after it: "xyz" gives x, y and z, and "m01m12"
    // gives m01 and m12, stored as 1 and 6.
    size_t j = i + 1;
    while (j < word.size() && word[j] >= '0' && word[j] <= '9')
      j++;
    const std::string part = word.substr(i, j - i);
    Constant* c = SwizzleComponent(part.c_str());
    if (!c) {
      errors.Add(QSCRIPT_ERROR, "Swizzle element '%s' does not exist.", part.c_str());
      DeleteList(list);
      return false;
    }
    list->push_back(c);
    i = j;
  }
  return !list->empty();
}

// Starts on the function's name and ends just past the ")". The description fixes the number of
// arguments. They belong to this method until AddFunctionCall succeeds, so each failing path
// deletes them, including the one just parsed, which is not in args yet.
bool QScript::ParseCallArguments(QScriptFunctionDesc* desc) {
  const std::string name = Text();
  NextToken();
  if (Kind() != QSCRIPT_TOKEN_LPAREN) {
    errors.Add(QSCRIPT_ERROR, "Expected '('");
    return false;
  }
  NextToken();
  std::vector<BaseBlock*> args;
  for (size_t i = 0; i < desc->parameters.size(); i++) {
    BaseBlock* a = ParseExpression(true, nullptr);
    if (!a) {
      errors.Add(QSCRIPT_ERROR, "Expected variable, constant or operation");
      DeleteList(&args);
      return false;
    }
    if (!types->CanAssign(a, desc->parameters[i]->typeId)) {
      delete a;
      errors.Add(QSCRIPT_ERROR, "Can not convert types.");
      DeleteList(&args);
      return false;
    }
    args.push_back(a);
    // No comma follows the last argument: with two parameters only the first needs one. A function
    // without parameters skips the loop and goes straight to the ")".
    if (i + 1 == desc->parameters.size()) break;
    if (std::strcmp(Text(), ",") != 0) {
      errors.Add(QSCRIPT_ERROR, "Expected variable or constant");
      DeleteList(&args);
      return false;
    }
    NextToken();
  }
  if (Kind() != QSCRIPT_TOKEN_RPAREN) {
    errors.Add(QSCRIPT_ERROR, "Expected ')'");
    DeleteList(&args);
    return false;
  }
  NextToken();
  if (!builder->AddFunctionCall(name.c_str(), &args)) {
    DeleteList(&args);
    return false;
  }
  return true;
}

// Lists what could come next after the part of a call that did match. As previous ends in ".",
// cutting it off leaves the next word: "a." and the pattern "a.$.b" give "parameter for a $ b".
// The parameter item is listed once, however many patterns continue with one.
std::string QScript::ExpectedText(const std::string& previous) const {
  std::string items;
  bool parameterListed = false;
  for (int id : external->FindIdsByPrefix(previous.c_str())) {
    const std::string pattern = external->GetPattern(id).cstr();
    std::string next = pattern.substr(previous.size());
    next = next.substr(0, next.find('.'));
    std::string item;
    if (next == "$") {
      if (parameterListed) continue;
      parameterListed = true;
      item = "parameter";
    } else {
      item = "'" + next + "'";
    }
    std::string spaced = pattern;
    std::replace(spaced.begin(), spaced.end(), '.', ' ');
    if (!items.empty()) items += ", ";
    items += item + " for " + spaced;
  }
  return "Expected: " + items;
}

// Reads the rest of the line as a call of an external function: the longest matching pattern wins,
// then the function whose parameters fit best. On success the position is just past the call, so
// the caller steps back one token. On failure the position is back at the start, the arguments are
// freed and the messages stay for the caller to keep or trim.
FunctionCall* QScript::MatchExternalCall() {
  if (!external) return nullptr;
  const int start = historyIndex;
  const int line = Line();
  std::string current, best, previous;
  std::vector<BaseBlock*> args;
  size_t bestCount = 0;
  int bestPosition = start;
  while (lexer && Line() == line && Kind() != QSCRIPT_TOKEN_END) {
    bool took = false;
    // The first token is taken as a word. After that an expression is tried before a word, so a
    // word of the pattern that also parses as an expression counts as a parameter.
    if (!current.empty()) {
      if (BaseBlock* a = ParseExpression(true, nullptr)) {
        current += "$";
        args.push_back(a);
        took = true;
      }
    }
    if (!took) {
      current += Text();
      NextToken();
    }
    // Remembers a full match but reads on: with "a.$" and "a.$.b" both known, the shorter one
    // remains as the result if the rest does not fit.
    if (!external->FindIdsByPattern(current.c_str()).empty()) {
      best = current;
      bestPosition = historyIndex;
      bestCount = args.size();
    }
    // The dot makes the prefix test work on whole words. Once no pattern goes on from here,
    // further tokens can't match either, and previous keeps the last text that could.
    current += ".";
    if (!external->HasPatternPrefix(current.c_str())) break;
    previous = current;
  }
  auto fail = [&]() -> FunctionCall* {
    DeleteList(&args);
    SetTokenPosition(start);
    return nullptr;
  };
  if (best.empty()) {
    // Reports only if at least the first word fitted some pattern; otherwise the text was probably
    // no external call, and the caller's own message serves.
    if (!previous.empty() && previous != "$." && previous != "$")
      errors.Add(QSCRIPT_ERROR, "%s", ExpectedText(previous).c_str());
    return fail();
  }
  // Goes back to the end of the longest match and frees the arguments read beyond it. If "a.$"
  // matched and a second expression was read in vain, args shrinks from 2 to 1.
  SetTokenPosition(bestPosition);
  while (args.size() > bestCount) {
    delete args.back();
    args.pop_back();
  }
  // Counts exact type matches for each candidate. A candidate with another width or an impossible
  // conversion is erased; one that needs a possible conversion stays without a point. Messages
  // about erased candidates are trimmed by ParseExpression when another one is chosen.
  std::map<int, int> scores;
  for (int id : external->FindIdsByPattern(best.c_str()))
    scores[id] = 0;
  for (size_t ai = args.size(); ai-- > 0;) {
    const int t = types->GetBlockType(args[ai]);
    bool widthOk = true;
    const int width = GetWidth(args[ai], &widthOk);
    if (!widthOk) return fail();
    for (auto it = scores.begin(); it != scores.end();) {
      const std::vector<int> pt = external->GetParamTypes(it->first);
      const std::vector<int> pw = external->GetParamWidths(it->first);
      if (ai >= pt.size() || ai >= pw.size()) {
        it = scores.erase(it);
        continue;
      }
      if (pw[ai] != width) {
        errors.Add(QSCRIPT_ERROR, "Array size mismatch, given %d, function needs %d.", width, pw[ai]);
        it = scores.erase(it);
        continue;
      }
      if (t == pt[ai]) {
        it->second++;
      } else if (t == QSCRIPT_TYPE_NONE || !types->CanConvert(pt[ai], t)) {
        errors.Add(QSCRIPT_ERROR, "Can not convert from '%s' to '%s'. ", types->GetTypeName(t).cstr(),
                   types->GetTypeName(pt[ai]).cstr());
        it = scores.erase(it);
        continue;
      }
      ++it;
    }
  }
  if (scores.empty()) return fail();
  // Starts with the lowest id and changes only for a strictly higher score, so a tie goes to the
  // lowest id: scores of 1 for id 3 and 2 for id 7 choose 7, equal scores choose 3.
  int winner = scores.begin()->first;
  for (const auto& [id, score] : scores)
    if (score > scores[winner]) winner = id;
  auto* call = new FunctionCall(external->GetReturnType(winner), external->GetReturnWidth(winner),
                                external->GetPattern(winner).cstr());
  // A failed expansion has taken no argument, so the call is deleted alone and fail() frees the
  // arguments.
  if (!external->Expand(winner, call, &args)) {
    delete call;
    errors.Add(QSCRIPT_ERROR, "Error during parsing of %s", best.c_str());
    return fail();
  }
  // The call owns the arguments now.
  const std::vector<int> params = external->GetParamTypes(winner);
  // An expansion may arrange the blocks as it likes, so arguments are found by pointer. Going
  // backwards keeps the positions still to visit valid when a Convert is inserted. An int argument
  // for a float parameter turns [arg, extfunc] into [arg, Convert, extfunc]; the Convert has no
  // operand because it works on the value left by the block before it.
  for (size_t pos = call->blocks.size(); pos-- > 0;) {
    for (size_t ai = 0; ai < args.size(); ai++) {
      if (call->blocks[pos] != args[ai]) continue;
      const int t = types->GetBlockType(args[ai]);
      if (t == QSCRIPT_TYPE_NONE) {
        errors.Add(QSCRIPT_ERROR, "Could not extract output type");
        delete call;
        // Deleting the call has freed the arguments, so they are only forgotten here; fail() would
        // delete them a second time.
        args.clear();
        SetTokenPosition(start);
        return nullptr;
      }
      if (ai < params.size() && t != params[ai])
        call->blocks.insert(call->blocks.begin() + static_cast<long>(pos) + 1,
                            new Convert(params[ai], nullptr));
    }
  }
  return call;
}

// Makes each swizzle index an int and fails if one can't be converted. It looks through operators
// and a swizzle's source; other blocks pass unchanged.
bool QScript::CheckTypes(BaseBlock* b) {
  if (!b) return true;
  if (b->type == kOperator) {
    auto* op = static_cast<Operator*>(b);
    return CheckTypes(op->left) && CheckTypes(op->right);
  }
  if (b->type != kSwizzle) return true;
  auto* s = static_cast<Swizzle*>(b);
  if (!CheckTypes(s->child)) return false;
  for (BaseBlock*& index : s->elements) {
    const int t = types->GetBlockType(index);
    if (t == QSCRIPT_TYPE_NONE) {
      errors.Add(QSCRIPT_ERROR, "Can not extract output type.");
      return false;
    }
    if (t == QSCRIPT_TYPE_INT) continue;
    if (!types->CanConvert(QSCRIPT_TYPE_INT, t)) {
      errors.Add(QSCRIPT_ERROR, "Can not convert from %s to %s.", types->GetTypeName(t).cstr(),
                 types->GetTypeName(QSCRIPT_TYPE_INT).cstr());
      return false;
    }
    // The loop variable is a reference to the slot, so the wrapper replaces the index in place and
    // becomes its owner.
    index = new Convert(QSCRIPT_TYPE_INT, index);
  }
  return true;
}

// Works from the leaves up, because GetWidth reads an operator's width from the field that the
// inner calls set here.
bool QScript::MatchWidths(BaseBlock* b) {
  if (!b) return true;
  if (b->type == kSwizzle) return MatchWidths(b->child);
  if (b->type != kOperator) return true;
  auto* op = static_cast<Operator*>(b);
  if (!MatchWidths(op->left) || !MatchWidths(op->right)) return false;
  const int l = GetWidth(op->left);
  const int r = GetWidth(op->right);
  // A single value beside a wider one is repeated: widths 1 and 3 wrap the left side in a copy of
  // count 3 and give 3. Widths 2 and 3 don't fit and fail.
  if (op->kind != kOpAssign) {
    if (l == r) {
      op->width = l;
    } else if (l == 1 && r > 1) {
      op->left = new CopyTopStack(op->left, r);
      op->width = r;
    } else if (r == 1 && l > 1) {
      op->right = new CopyTopStack(op->right, l);
      op->width = l;
    } else {
      errors.Add(QSCRIPT_ERROR, "Array size mismatch, left %d, right %d.", l, r);
      return false;
    }
    return true;
  }
  // An assignment stretches only its right side: 3 = 1 repeats the value three times, while 1 = 3
  // is refused because the target can't grow.
  if (r != l && r != 1) {
    errors.Add(QSCRIPT_ERROR, "Array size mismatch, left %d, right %d.", l, r);
    return false;
  }
  if (r == 1 && l > 1) op->right = new CopyTopStack(op->right, l);
  op->width = l;
  return true;
}

// Turns a minus that follows another operator into a subtraction from zero: a * - b becomes a * 0
// - b, with 0, - and b one level deeper, so that the tree builder joins them before the "*". The
// scan starts at 2 because a value and an operator must stand before the minus.
void QScript::RewriteUnaryMinus(std::vector<BaseBlock*>* list) {
  auto& v = *list;
  for (size_t i = 2; i < v.size(); i++) {
    if (!IsOp(v[i]) || static_cast<Operator*>(v[i])->kind != kOpSub) continue;
    if (IsOp(v[i - 2]) || !IsOp(v[i - 1]) || i + 1 >= v.size() || IsOp(v[i + 1])) continue;
    v[i]->level++;
    v[i + 1]->level++;
    const int t = types->GetBlockType(v[i + 1]) == QSCRIPT_TYPE_FLOAT ? QSCRIPT_TYPE_FLOAT
                                                                      : QSCRIPT_TYPE_INT;
    auto* zero = new Constant(t, "0");
    zero->level = v[i]->level;
    v.insert(v.begin() + static_cast<long>(i), zero);
    // The inserted zero has moved the minus to i + 1; this step keeps the loop from looking at it
    // again.
    i++;
  }
}

// Replaces a variable with two equal "+" or "-" beside it by an assignment, V = V' + 1 or V = V' -
// 1. The positions var, o1 and o2 are -1 until seen, and an element that does not fit resets them,
// so the three must be adjacent.
void QScript::RewriteIncrement(std::vector<BaseBlock*>* list) {
  auto& v = *list;
  long var = -1, o1 = -1, o2 = -1;
  auto rewrite = [&](long from) {
    auto* a = static_cast<Operator*>(v[static_cast<size_t>(o1)]);
    auto* b = static_cast<Operator*>(v[static_cast<size_t>(o2)]);
    if (a->kind != b->kind || (a->kind != kOpAdd && a->kind != kOpSub)) return false;
    BaseBlock* target = v[static_cast<size_t>(var)];
    const bool isFloat = types->GetBlockType(target) == QSCRIPT_TYPE_FLOAT;
    // The variable is needed on both sides and each parent deletes its operands, so one side gets
    // a copy. The first operator is reused for the sum; the second is dropped.
    a->left = target->Clone();
    a->right = new Constant(isFloat ? QSCRIPT_TYPE_FLOAT : QSCRIPT_TYPE_INT, "1");
    a->level = 0;
    auto* assign = new Operator(kOpAssign);
    assign->left = target;
    assign->right = a;
    delete b;
    // Only the pointers leave the list: the variable and the first operator now belong to assign.
    // As three elements become one, the callers set i back to its position.
    v.erase(v.begin() + from, v.begin() + from + 3);
    v.insert(v.begin() + from, assign);
    return true;
  };
  for (long i = 0; i < static_cast<long>(v.size()); i++) {
    BaseBlock* e = v[static_cast<size_t>(i)];
    if (e->type == kVariableCall) {
      if (types->GetBlockType(e) == QSCRIPT_TYPE_NONE) {
        var = o1 = o2 = -1;
        continue;
      }
      var = i;
      if (o1 >= 0 && o2 >= 0 && o2 == i - 1 && o1 == i - 2 && rewrite(o1)) {
        i = o1;
        var = -1;
      }
      o1 = o2 = -1;
    } else if (!IsOp(e) || !IsBare(e)) {
      var = o1 = o2 = -1;
    } else if (o1 < 0) {
      o1 = i;
    } else if (o2 >= 0) {
      var = o1 = o2 = -1;
    } else {
      o2 = i;
      const long n = static_cast<long>(v.size());
      if (var >= 0 && var == o1 - 1 && o2 == o1 + 1 &&
          (o2 >= n - 2 || IsOp(v[static_cast<size_t>(o2 + 2)])) && rewrite(var)) {
        i = var;
        var = o1 = o2 = -1;
      }
    }
  }
}

void QScript::RewriteCompoundAssign(std::vector<BaseBlock*>* list) {
  auto& v = *list;
  long var = -1, q = -1;
  for (long i = 0; i < static_cast<long>(v.size()); i++) {
    BaseBlock* e = v[static_cast<size_t>(i)];
    if (e->type == kVariableCall) {
      var = i;
      q = -1;
      continue;
    }
    // The kinds up to kOpSub are the five arithmetic ones, which relies on the order of
    // OperatorKind. A comparison before "=" is therefore not taken as a compound assignment.
    if (var >= 0 && q < 0 && i == var + 1 && IsOp(e) && IsBare(e) &&
        static_cast<Operator*>(e)->kind <= kOpSub && e->level == v[static_cast<size_t>(var)]->level) {
      q = i;
      continue;
    }
    if (var >= 0 && q >= 0 && i == q + 1 && IsOp(e) && IsBare(e) &&
        static_cast<Operator*>(e)->kind == kOpAssign &&
        e->level == v[static_cast<size_t>(var)]->level) {
      BaseBlock* target = v[static_cast<size_t>(var)];
      BaseBlock* op = v[static_cast<size_t>(q)];
      const int b = op->level;
      target->level = b + 1;
      e->level = b + 1;
      op->level = b + 1;
      for (size_t j = static_cast<size_t>(i) + 1; j < v.size(); j++)
        v[j]->level++;
      // V Q = rest  becomes  V = V' Q rest
      v[static_cast<size_t>(q)] = e;
      v[static_cast<size_t>(i)] = op;
      // The operators have swapped places, so the list is V, =, Q, and inserting at i puts the
      // copy between them: V, =, V', Q, rest. The copy is needed because both sides will own their
      // operand.
      BaseBlock* copy = target->Clone();
      copy->level = target->level;
      v.insert(v.begin() + i, copy);
      var = q = -1;
      continue;
    }
    var = q = -1;
  }
}

// Folds the flat list into a tree in place, deepest bracket level first and within a level by
// operator kind. The order of OperatorKind is thus the precedence, from "%" down to "=": in a + b
// * c, kind 1 joins b * c before kind 3 takes the result as its right side. A well-formed
// expression ends as one element; whatever else remains is for ParseExpression to reject.
void QScript::BuildOperatorTree(std::vector<BaseBlock*>* list) {
  auto& v = *list;
  std::vector<int> levels;
  for (BaseBlock* b : v)
    levels.push_back(b->level);
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  for (size_t li = levels.size(); li-- > 0;) {
    const int level = levels[li];
    for (int kind = 0; kind <= kOpAssign; kind++) {
      for (long i = static_cast<long>(v.size()) - 1; i >= 0; i--) {
        if (v.size() <= 1) return;
        // A join takes up to two elements out of the list, which can leave i past its end.
        if (i >= static_cast<long>(v.size())) continue;
        BaseBlock* e = v[static_cast<size_t>(i)];
        if (e->level != level) continue;
        if ((e->type == kConvert || e->type == kSwizzle) && !e->child) {
          if (i > 0 && v[static_cast<size_t>(i - 1)]->level >= level) {
            e->child = v[static_cast<size_t>(i - 1)];
            v.erase(v.begin() + i - 1);
          }
        } else if (IsOp(e) && static_cast<Operator*>(e)->kind == kind && IsBare(e)) {
          // An operator that has operands already (an increment) is a value here: taking
          // new operands would lose the ones it has.
          auto* op = static_cast<Operator*>(e);
          // ">=" also admits results from deeper brackets, which keep their own level: in (a + b)
          // * c the joined sum still has level 1 when the "*" at level 0 takes it. An element of a
          // lower level belongs outside these brackets and is left alone.
          if (i + 1 < static_cast<long>(v.size()) && v[static_cast<size_t>(i + 1)]->level >= level) {
            op->right = v[static_cast<size_t>(i + 1)];
            v.erase(v.begin() + i + 1);
          }
          if (i > 0 && v[static_cast<size_t>(i - 1)]->level >= level) {
            op->left = v[static_cast<size_t>(i - 1)];
            v.erase(v.begin() + i - 1);
          }
        }
      }
    }
  }
}

// Parses from the current token to the end of the line, or to the first token that can't belong,
// and returns one checked tree that the caller owns. The elements are first gathered in a flat
// list with their bracket level, then rewritten, joined and checked. If given, first is an element
// parsed already; it belongs to this call from the start, even when the call fails.
BaseBlock* QScript::ParseExpression(bool allowExternal, BaseBlock* first) {
  const int start = historyIndex;
  const int line = Line();
  int nesting = 0;
  std::vector<BaseBlock*> elements;
  int cycleErrors = errors.Count();
  bool firstUsed = first == nullptr;
  expressionDepth++;
  // Lowers the depth again on every way out, including the early return at the limits.
  struct DepthGuard {
    int* d;
    ~DepthGuard() { (*d)--; }
  } guard{&expressionDepth};
  // Frees what was gathered and, unless told not to, returns to the first token. The general
  // message is added only when nothing more exact has been reported since cycleErrors was taken.
  auto fail = [&](bool restore = true) -> BaseBlock* {
    if (!firstUsed) {
      delete first;
      firstUsed = true;
    }
    DeleteList(&elements);
    if (restore) SetTokenPosition(start);
    if (errors.Count() == cycleErrors) errors.Add(QSCRIPT_ERROR, "Invalid operation.");
    return nullptr;
  };
  // The depth bounds the nesting. The attempts are not lowered on return, so they bound the total
  // work of alternatives that are tried and given up.
  if (expressionDepth > kMaxExpressionDepth || ++attempts > kMaxAttempts) {
    delete first;
    if (errors.Count() == cycleErrors)
      errors.Add(QSCRIPT_ERROR, expressionDepth > kMaxExpressionDepth
                                    ? "Expression is nested too deeply."
                                    : "Expression is too complex.");
    return nullptr;
  }
  while (lexer && Kind() != QSCRIPT_TOKEN_END) {
    cycleErrors = errors.Count();
    BaseBlock* element = nullptr;
    bool consume = true;
    bool found = false;
    if (!firstUsed) {
      element = first;
      firstUsed = true;
      consume = false;
    } else if (Kind() == QSCRIPT_TOKEN_LBRACKET || Kind() == QSCRIPT_TOKEN_DOT) {
      std::vector<BaseBlock*> list;
      ParseSwizzle(&list);
      if (list.empty()) {
        if (errors.Count() == cycleErrors) errors.Add(QSCRIPT_ERROR, "Expected swizzle.");
        return fail();
      }
      auto* s = new Swizzle();
      s->elements = list;
      element = s;
    } else if (Kind() == QSCRIPT_TOKEN_LPAREN) {
      // Brackets make no element; they only set the level: (a + b) * c gives a, + and b at level
      // 1, then * and c at 0.
      nesting++;
      found = true;
    } else if (Kind() == QSCRIPT_TOKEN_RPAREN) {
      // A ")" without its "(" here belongs to an enclosing call, so it is left in place for
      // ParseCallArguments to check.
      if (nesting == 0) break;
      nesting--;
      found = true;
    } else if (Kind() == QSCRIPT_TOKEN_NOT) {
      // "!a" is built as 0 == a. The zero gets its level here because the code below sets it only
      // for the operator.
      auto* zero = new Constant(QSCRIPT_TYPE_INT, "0");
      zero->level = nesting;
      elements.push_back(zero);
      element = new Operator(kOpEqual);
    } else if (OperatorKindOfToken(Kind()) >= 0) {
      element = new Operator(OperatorKindOfToken(Kind()));
    } else if (Kind() == QSCRIPT_TOKEN_STRING || Kind() == QSCRIPT_TOKEN_WORD ||
               Kind() == QSCRIPT_TOKEN_INT || Kind() == QSCRIPT_TOKEN_FLOAT) {
      element = ParseOperand();
      if (!element) {
        // Script functions are tried before external ones, so a script function hides an external
        // function that starts with the same word.
        if (QScriptFunctionDesc* f = builder->FindFunction(Text())) {
          if (!ParseCallArguments(f)) return fail();
          element = builder->TakeLastBlock();
          SetTokenPosition(-1);
        } else if (allowExternal) {
          element = MatchExternalCall();
          if (element) SetTokenPosition(-1);
        }
        // A word that fits nothing ends the expression without being consumed; what was gathered
        // before it may still be complete.
        if (!element) break;
      }
    } else {
      break;
    }
    if (element) {
      element->level = nesting;
      elements.push_back(element);
      if (static_cast<int>(elements.size()) > kMaxElements) {
        errors.Add(QSCRIPT_ERROR, "Expression is too long (at most %d elements).", kMaxElements);
        return fail();
      }
      found = true;
    }
    // Once an element is found, the messages of the alternatives tried in this round no longer
    // apply, such as "not a valid constant value" for a word that proved to be a function.
    if (found) errors.Trim(cycleErrors);
    if (consume) NextToken();
    // An expression ends with its line even inside brackets; an open "(" is then reported below.
    if (Line() != line) break;
  }
  if (elements.empty()) {
    if (errors.Count() == cycleErrors) errors.Add(QSCRIPT_ERROR, "Missing operation.");
    return fail();
  }
  if (nesting > 0) {
    if (errors.Count() == cycleErrors) errors.Add(QSCRIPT_ERROR, "Missing one or more ')'");
    return fail();
  }
  // These passes compare neighbours in the flat list, so they must run before the tree is built.
  // An increment leaves an operator that has its operands, which the later steps recognise through
  // IsBare and treat as a value.
  RewriteUnaryMinus(&elements);
  RewriteIncrement(&elements);
  RewriteCompoundAssign(&elements);
  BuildOperatorTree(&elements);
  // More than one element means that values and operators did not fit together, as in "a b".
  if (elements.size() != 1) return fail();
  BaseBlock* root = elements[0];
  // Has to come before CheckTypes and MatchWidths, which recurse through the tree and have no
  // limit of their own.
  if (!WithinDepth(root, kMaxTreeDepth)) {
    errors.Add(QSCRIPT_ERROR, "Expression is nested too deeply.");
    return fail();
  }
  if (!QScriptIsComplete(root)) return fail();
  if (!QScriptCheckLValues(root)) {
    errors.Add(QSCRIPT_ERROR, "Assignments can only be made on l-values.");
    return fail();
  }
  if (!CheckTypes(root)) return fail();
  const int type = types->GetBlockType(root);
  if (type == QSCRIPT_TYPE_NONE) {
    errors.Add(QSCRIPT_ERROR, "Can't convert types.");
    return fail(false);
  }
  // A void call has no value and thus no width to match.
  if (type != QSCRIPT_TYPE_VOID && !MatchWidths(root)) return fail();
  // The round that ended the loop may have left messages about a token that is not part of this
  // expression; they are dropped now that the tree is good.
  errors.Trim(cycleErrors);
  return root;
}
