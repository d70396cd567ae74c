#include "Texts.h"

#include "Sentence.h"

#include <QtGlobal>

namespace zt3 {

QString conversionBusyTitle()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "正在转换素材"));
}

QString conversionBusyText()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "素材转换尚未完成。现在退出会停止转换，本次转换生成的文件不会保留。"));
}

QString keepConvertingButton()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "继续转换"));
}

QString stopAndQuitButton()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "停止并退出"));
}

QString flashWriteBusyTitle()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "正在写入 Flash"));
}

QString flashWriteBusyText()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "写入尚未结束。为避免留下不完整动画，请等待写入完成后再关闭。"));
}

QString conversionStoppedBySignalLine(const QString& signalName)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "收到 %1，停止正在进行的素材转换并退出。")).arg(signalName);
}

QString workspaceUnwritableTitle()
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "工作区无法写入"));
}

QString workspaceUnwritableText(const QString& folder)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool",
                          "转换结果和备份都保存在工作区，但这个文件夹无法创建或写入：\n\n%1\n\n"
                          "请检查它的权限、所在磁盘是否只读，或让 XDG_DATA_HOME 指向一个可写入的文件夹。"))
        .arg(folder);
}

QString workspaceUnwritableLogLine(const QString& folder)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "工作区无法写入：%1")).arg(folder);
}

QString leftoverRemovedLogLine(const QString& fileName)
{
    return translated(QT_TRANSLATE_NOOP("ZT3Tool", "启动时删除了上次中断的操作留下的文件：")) + fileName;
}

} // namespace zt3
