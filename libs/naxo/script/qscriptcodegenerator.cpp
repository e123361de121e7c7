/*
 * Flattens the block tree into one byte vector and then saves it. Generate writes the signature,
 * lets WalkScope pass the blocks in order to Emit, adds a closing word and hands the result to
 * WriteFile. Labels and their writers keep their offsets in the blocks themselves, and these count
 * from the start of the image, signature included. Operands are written ahead of the operation
 * that uses them, as the code works on a stack.
 */
#include "naxo/script/qscriptcodegenerator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "naxo/core/qdebug.h"

using namespace QScriptCompBlocks;

// A write may take just part of the bytes, so the loop goes on from where it stopped. An
// interrupted call is repeated, and a result of 0 counts as failure, or the loop might not end.
bool QScriptWriteAll(int fd, const std::vector<unsigned char>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

void QScriptCodeGenerator::Word(std::int32_t w) {
  unsigned char b[4];
  std::memcpy(b, &w, 4);
  code.insert(code.end(), b, b + 4);
}

void QScriptCodeGenerator::Patch(int at, std::int32_t w) {
  if (at < 0 || static_cast<size_t>(at) + 4 > code.size()) return;
  std::memcpy(code.data() + at, &w, 4);
}

bool QScriptCodeGenerator::Generate(const char* path, Scope* root) {
  code.clear();
  const size_t n = path ? std::strlen(path) : 0;
  if (n < 4 || std::strcmp(path + n - 4, ".rcx") != 0) {
    qwarn("QScriptCodeGenerator::Generate: Extension not supported '%s'.", path ? path : "");
    return false;
  }
  // The length is stored as a signed 16-bit number, so a text of 40000 bytes is cut to 32767 to
  // keep it from turning negative.
  const int length = std::min(signature.text.GetLength(), 32767);
  const std::int16_t len16 = static_cast<std::int16_t>(length);
  unsigned char b[2];
  std::memcpy(b, &len16, 2);
  code.insert(code.end(), b, b + 2);
  code.insert(code.end(), signature.text.cstr(), signature.text.cstr() + length);
  Word(signature.version);
  if (!root || !WalkScope(root)) {
    qwarn("QScriptCodeGenerator::Generate: Code generation failed '%s'.", path);
    return false;
  }
  // A label that ends the root scope gets the address of this word, so a jump to it still lands
  // inside the image.
  Word(31);
  if (!WriteFile(path)) {
    qwarn("QScriptCodeGenerator::Generate: Code generation failed '%s'.", path);
    return false;
  }
  return true;
}

// Beside the destination, created afresh, then renamed over it.
bool QScriptCodeGenerator::WriteFile(const char* path) const {
  // The temporary file lies in the destination's directory because a rename cannot cross file
  // systems. mkstemp fills in the X characters, hence the writable copy of the name.
  std::string temp = std::string(path) + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back(0);
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  bool ok = QScriptWriteAll(fd, code);
  // The temporary name is made private; the file keeps the usual rights.
  const mode_t mask = umask(0);
  // The mask can be read just by setting it, so the old one is put back at once. A mask of 022
  // gives the file 0644.
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) ok = false;
  // Closing can report a write error that came late, so it is checked before the rename.
  if (close(fd) != 0) ok = false;
  if (ok && std::rename(name.data(), path) != 0) ok = false;
  if (!ok) unlink(name.data());
  return ok;
}

// Scopes nest as deep as the script's blocks; a work list keeps the C++ stack flat.
bool QScriptCodeGenerator::WalkScope(Scope* scope) {
  struct Frame {
    Scope* scope;
    size_t next;
  };
  std::vector<Frame> stack{{scope, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.scope->blocks.size()) {
      stack.pop_back();
      continue;
    }
    // next moves on before a child is pushed, because push_back may move the frames and leave f
    // dangling. The parent resumes after the child scope is done.
    BaseBlock* b = f.scope->blocks[f.next++];
    if (b->type == kScope) {
      stack.push_back({static_cast<Scope*>(b), 0});
      continue;
    }
    int counter = 0;
    if (!Emit(b, &counter)) return false;
  }
  return true;
}

bool QScriptCodeGenerator::Emit(BaseBlock* block, int* c) {
  // A missing operand is normal: blocks such as the PopTop and Convert made by the builder work on
  // what is already on the stack.
  if (!block) return true;
  switch (block->type) {
    case kVariableDef: {
      auto* d = static_cast<VariableDef*>(block);
      // An array gets one definition per element: id 7 with size 3 defines 7, 8 and 9. A size of 0
      // is a single variable.
      for (int i = 0; i < std::max(d->arraySize, 1); i++) {
        Word(0);
        Word(d->typeId);
        Word(d->variableId + i);
        Word(d->section);
      }
      return true;
    }
    case kConstant: {
      auto* k = static_cast<Constant*>(block);
      if (k->typeId == QSCRIPT_TYPE_INT) {
        Word(2);
        Word(k->typeId);
        Word(std::atoi(k->text.c_str()));
      } else if (k->typeId == QSCRIPT_TYPE_FLOAT) {
        Word(2);
        Word(k->typeId);
        // The bits of the float are stored, not its rounded value: "1.0" is written as 1065353216.
        const float f = static_cast<float>(std::atof(k->text.c_str()));
        std::int32_t w = 0;
        std::memcpy(&w, &f, 4);
        Word(w);
      } else if (k->typeId == QSCRIPT_TYPE_STRING) {
        Word(2);
        Word(k->typeId);
        const int n = static_cast<int>(std::min<size_t>(k->text.size(), 32767));
        const std::int16_t n16 = static_cast<std::int16_t>(n);
        unsigned char b[2];
        std::memcpy(b, &n16, 2);
        code.insert(code.end(), b, b + 2);
        code.insert(code.end(), k->text.begin(), k->text.begin() + n);
      } else {
        return false;
      }
      return true;
    }
    case kOperator: {
      auto* op = static_cast<Operator*>(block);
      // The right side goes first, which leaves the left one on top. It is null in the assigns
      // BeginFunction makes, where the argument is already on the stack.
      if (op->right) {
        int rc = *c;
        if (!Emit(op->right, &rc)) return false;
      }
      const int opcode = QScriptOperatorOpcode(op->kind);
      if (opcode == 31) return false;
      if (op->kind == kOpAssign && op->left) {
        if (op->left->type != kVariableCall) return false;
        auto* v = static_cast<VariableCall*>(op->left);
        if (!v->definition) return false;
        if (v->indexCount == 0 || v->definition->arraySize == 0) {
          Word(11);
          Word(v->definition->typeId);
          Word(v->definition->variableId);
          return true;
        }
        // The index is made an int just before the store that uses it, and there is one store per
        // index.
        for (int i = 0; i < v->indexCount; i++) {
          int ic = *c + i;
          if (!Emit(v->indexes[i], &ic)) return false;
          Convert toInt(QSCRIPT_TYPE_INT, nullptr);
          if (!Emit(&toInt, &ic)) return false;
          Word(17);
          Word(v->definition->typeId);
          Word(v->definition->variableId);
        }
        return true;
      }
      if (!Emit(op->left, c)) return false;
      for (int i = 0; i < std::max(op->width, 1); i++)
        Word(opcode);
      return true;
    }
    case kArrayDecl: {
      auto* a = static_cast<ArrayDecl*>(block);
      for (int i = 0; i < a->itemCount; i++) {
        Emit(a->items[i], c);
        *c += 1;
      }
      *c -= 1;
      return true;
    }
    case kVariableCall: {
      auto* v = static_cast<VariableCall*>(block);
      if (!v->definition) return false;
      if (v->indexCount == 0 || v->definition->arraySize == 0) {
        Word(3);
        Word(v->definition->typeId);
        Word(v->definition->variableId);
        return true;
      }
      for (int i = 0; i < v->indexCount; i++) {
        int ic = *c + i;
        Emit(v->indexes[i], &ic);
        Convert toInt(QSCRIPT_TYPE_INT, nullptr);
        Emit(&toInt, &ic);
        Word(16);
        Word(v->definition->typeId);
        Word(v->definition->variableId);
      }
      *c += v->indexCount - 1;
      return true;
    }
    case kFunctionCall:
      for (BaseBlock* b : static_cast<FunctionCall*>(block)->blocks)
        if (!Emit(b, c)) return false;
      return true;
    case kCopyTopStack:
      Emit(block->child, c);
      // The value is on the stack once already, so a count of 3 needs two copies.
      for (int i = 0; i < static_cast<CopyTopStack*>(block)->count - 1; i++)
        Word(14);
      return true;
    case kConvert:
      Emit(block->child, c);
      Word(15);
      Word(static_cast<Convert*>(block)->target);
      return true;
    case kSwizzle: {
      int sc = *c;
      Emit(block->child, &sc);
      for (BaseBlock* e : static_cast<Swizzle*>(block)->elements)
        Emit(e, c);
      return true;
    }
    case kExternalFunc:
      Word(6);
      Word(static_cast<ExternalFunc*>(block)->id);
      return true;
    case kVariableRemove: {
      VariableDef* d = static_cast<VariableRemove*>(block)->definition;
      if (!d) return false;
      // Elements are removed in the reverse order of their definition: 9, 8, 7 for id 7 with size
      // 3.
      for (int n = std::max(d->arraySize, 1) - 1; n >= 0; n--) {
        Word(1);
        Word(d->typeId);
        Word(d->variableId + n);
      }
      return true;
    }
    case kPopTop:
      Emit(block->child, c);
      for (int i = 0; i < static_cast<PopTop*>(block)->count; i++)
        Word(12);
      return true;
    case kStackObjToTop:
      Emit(static_cast<StackObjToTop*>(block)->operand, c);
      Word(13);
      Word(static_cast<StackObjToTop*>(block)->position);
      return true;
    case kGoto: Word(8); return true;
    case kVarLock: Word(4); return true;
    case kVarUnLock: Word(5); return true;
    case kInterrupt: Word(7); return true;
    case kPushMemWriter: {
      auto* w = static_cast<PushMemWriter*>(block);
      Word(2);
      Word(QSCRIPT_TYPE_INT);
      // Notes where the address word itself lies: a writer starting at offset 100 has it at 108.
      // For a label already passed, such as the start of a loop, the address is final; otherwise
      // the word is filled in when the label is reached.
      w->wordPosition = static_cast<int>(code.size());
      Word(w->target ? w->target->address : w->wordPosition);
      return true;
    }
    case kPushMemAddress: {
      auto* a = static_cast<PushMemAddress*>(block);
      // A label writes nothing and just takes the current offset. At offset 140, a writer noted at
      // 108 is patched to 140; writers still at -1 have not been written and will read the address
      // themselves.
      a->address = static_cast<int>(code.size());
      for (PushMemWriter* w : a->writers)
        if (w->wordPosition != -1) Patch(w->wordPosition, a->address);
      return true;
    }
    case kScope: return true;
    default: return false;
  }
}
