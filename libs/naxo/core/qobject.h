// QObject: the common base of most library classes. It gives every object an optional instance
// name, a class name and a debug print. The object owns its name.
#ifndef NAXO_CORE_QOBJECT_H
#define NAXO_CORE_QOBJECT_H

class QObject {
 public:
  QObject() = default;
  // A copy is a new object: it starts without a name, and assignment keeps the target's name.
  QObject(const QObject&) {}
  // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): copies nothing
  QObject& operator=(const QObject&) { return *this; }
  virtual ~QObject();

  // The class's own name, such as "QInfo" or "QColor".
  virtual const char* GetClassName() const = 0;
  // Prints "@address name (class name)" through qdbg.
  virtual void DbgPrint() const;

  // The name, or "<unnamed_QObject>" when none was set.
  const char* GetName() const;
  // Replaces the name by a copy of the text; null names the object "<null-named>".
  void SetName(const char* name);

 private:
  char* name = nullptr;
};

// The library keeps no list of live objects; these only say so through qdbg.
void QObjectReport(const char* title);
void QObjectReportNew(const char* title);

#endif  // NAXO_CORE_QOBJECT_H
