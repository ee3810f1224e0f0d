#pragma once

#include <QObject>

class QTimer;

namespace kiva::platform {

// A repeating timer, so that tests can tick it by hand instead of waiting.
class Ticker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Ticker() override = default;

    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void tick();
};

class TimerTicker final : public Ticker {
    Q_OBJECT
public:
    explicit TimerTicker(QObject *parent = nullptr);

    void start(int intervalMs) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer *timer_ = nullptr;
};

} // namespace kiva::platform
