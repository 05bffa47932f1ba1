#pragma once

// Holds a stand-in's answer until the test opens the gate: the stand-in awaits `opened`, the test
// calls open() once it has looked at what happens meanwhile.

#include <QObject>

namespace valtora::test {

class HeldAnswerGate : public QObject {
    Q_OBJECT

public:
    void open() { emit opened(); }

signals:
    void opened();
};

} // namespace valtora::test
