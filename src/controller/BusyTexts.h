#pragma once

#include "Alert.h"

namespace zt3 {

// What closing the window, Ctrl+Q or a termination signal meets while work runs, by the
// work that runs. A conversion may be left: the alert asks, and on "停止并退出" the
// conversion's stop is requested (prepareMediaFiles' stop token), which removes all it
// made. Only a flash write refuses to quit, since it must finish once started.
inline Alert conversionBusyAlert()
{
    return { AlertStyle::warning, QStringLiteral("正在转换素材"),
        QStringLiteral("素材转换尚未完成。现在退出会停止转换，本次转换生成的文件不会保留。"),
        { QStringLiteral("继续转换"), QStringLiteral("停止并退出") } };
}

inline Alert flashWriteBusyAlert()
{
    return { AlertStyle::warning, QStringLiteral("正在写入 Flash"),
        QStringLiteral("写入尚未结束。为避免留下不完整动画，请等待写入完成后再关闭。") };
}

// The log line for a termination signal that arrives during a conversion, which stops it.
inline QString conversionStoppedBySignalLine(const QString& signalName)
{
    return QStringLiteral("收到 %1，停止正在进行的素材转换并退出。").arg(signalName);
}

} // namespace zt3
