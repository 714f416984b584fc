#pragma once

#include <QtGlobal>

namespace vexlo {

namespace platform {
class ViewController;
} // namespace platform

class MessagePhotoMenuItem;

// What the photo strip tells its owner; every member is optional.
class MessagePhotoViewDelegate {
public:
    virtual ~MessagePhotoViewDelegate() = default;
    virtual void didSelectePhotoMenuItem(MessagePhotoMenuItem*, qint64) {}
    virtual void addPicker(platform::ViewController*) {}
    virtual void finishSelectedImage() {}
    virtual void deleteImageAtIndex(qint64) {}
};

} // namespace vexlo
