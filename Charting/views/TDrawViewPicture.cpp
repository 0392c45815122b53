// The chart view's picture output: capturing the window, saving it as a bitmap or a JPEG,
// and printing it.
#include "PChartPicture.h"
#include "TDrawView.h"

#include <QPrinter>


QImage TDrawView::CapturePicture()
{
    flushRender();
    if (m_bitmap.isNull())
        RenderView(true);
    // The window as it shows: the chart, the crosshair over it and the child panels.
    QImage picture(size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

bool TDrawView::SavePicture(const std::string& fileName, const std::string& format)
{
    const chartpicture::Format f = chartpicture::FormatOf(format);
    if (f == chartpicture::Format::None)
        return false;
    if (fileName.empty())
        return false;
    std::string error;
    const QImage picture = CapturePicture();
    const bool ok = f == chartpicture::Format::Jpeg ? chartpicture::WriteJpeg(picture, fileName, error)
                                                    : chartpicture::WriteBitmap(picture, fileName, error);
    if (!ok && ShowMessage())
        ShowMessage()(error);
    return ok;
}

bool TDrawView::PrintChart()
{
    const QImage picture = CapturePicture();
    QPrinter* printer = SharedPrinter() ? SharedPrinter()() : nullptr;
    if (printer == nullptr) {
        if (ShowMessage())
            ShowMessage()("Can not find the printer equipment!");
        return false;
    }
    if (picture.width() <= 0 || picture.height() <= 0)
        return false;
    printer->setPageOrientation(picture.height() > picture.width() ? QPageLayout::Portrait : QPageLayout::Landscape);
    std::string error;
    if (!chartpicture::Print(picture, *printer, error)) {
        if (ShowMessage())
            ShowMessage()(error);
        return false;
    }
    return true;
}
