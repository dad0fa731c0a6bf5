// Bitmap materials: the bitmap interface the renderer reads, textures with their mip chains,
// animated and cube-map textures, render targets, the node-to-UI texture record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphic/material.h"

class IRenderInterface;
class SRenderTargetTexture;

// Code of a texel layout: 0, 1 and 19 four bytes per texel; 8 and 9 one byte; 10 and 13 a 4-bit
// and 11 and 12 an 8-bit block format of 4 by 4 blocks; 14 and 16 4-bit, 15 and 17 2-bit PVRTC;
// every other code up to 20 two bytes per texel.
typedef uint32_t SPixelFormat;
enum { SPIXEL_FORMAT_MAX = 20 };

// Bytes of one row and the row count of a level as the copying texture read lays it out; false
// for PVRTC and unknown codes, which have no row layout here.
bool SGetTextureRowLayout(SPixelFormat format, uint32_t width, uint32_t height, uint32_t* rowBytes,
                          uint32_t* rows);

// The texels of one mip level.
struct STextureData {
    std::vector<uint8_t> bytes;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Everything the renderer samples as an image. The neutral answers below are the base's.
class SBitmapMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SBitmapMaterial)
public:
    SBitmapMaterial();

    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nCacheRevision; }
    // The texels changed: the GPU copy is made again.
    void IncCacheRevision() { ++m_nCacheRevision; }

    // A bitmap that renders itself: the target holding its current image, else null.
    virtual SRenderTargetTexture* GetRenderInterface() { return nullptr; }
    // Runs its passes through render (render thread only); the result is GetRenderInterface().
    virtual void RenderToTexture(IRenderInterface* render) {}
    // Copies one level into dst with the given row pitch; 0 when not possible.
    virtual int GetTextureData(unsigned mip, void* dst, unsigned pitch, SPixelFormat format) { return 0; }
    // The texels of one level, or null.
    virtual const void* GetTextureData(unsigned mip, unsigned& width, unsigned& height) { return nullptr; }
    virtual void FreeData() {}
    virtual int IsDataReady() { return 0; }
    virtual uint32_t GetWidth() const { return 0; }
    virtual uint32_t GetHeight() const { return 0; }
    virtual uint32_t GetMips() const { return 0; }
    virtual SPixelFormat GetPixelFormat() const { return 0; }
    virtual int ConvertTo(SPixelFormat format, void* dst) { return 0; }
    virtual void PrepareData(IRenderInterface* render) {}
    virtual uint32_t GetAddressU() const { return 3; }
    virtual uint32_t GetAddressV() const { return 3; }
    virtual uint32_t GetAddressW() const { return 3; }
    virtual uint32_t GetMinFilter() const { return 2; }
    virtual uint32_t GetMagFilter() const { return 2; }
    virtual uint32_t GetMipFilter() const { return 2; }

protected:
    uint64_t m_nCacheID;
    uint32_t m_nCacheRevision = 1;
};

// A texture resource in "Texture/" with its whole mip chain in memory.
class STexture : public SBitmapMaterial {
    ZNV_DECLARE_CLASS(STexture)
public:
    STexture() = default;
    // Tells the device to drop its GPU copy, then releases the companion.
    ~STexture() override;

    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;
    float GetUSize() override { return static_cast<float>(m_nWidth); }
    float GetVSize() override { return static_cast<float>(m_nHeight); }
    int NeedSorting() override { return m_nBlendMode == 2 || m_nTranslucent ? 1 : 0; }

    int GetTextureData(unsigned mip, void* dst, unsigned pitch, SPixelFormat format) override;
    const void* GetTextureData(unsigned mip, unsigned& width, unsigned& height) override;
    void FreeData() override;
    int IsDataReady() override;
    uint32_t GetWidth() const override { return m_nWidth; }
    uint32_t GetHeight() const override { return m_nHeight; }
    uint32_t GetMips() const override { return static_cast<uint32_t>(m_Mips.size()); }
    SPixelFormat GetPixelFormat() const override { return m_nPixelFormat; }
    uint32_t GetAddressU() const override { return m_nAddressU; }
    uint32_t GetAddressV() const override { return m_nAddressV; }
    uint32_t GetAddressW() const override { return m_nAddressW; }
    uint32_t GetMinFilter() const override { return m_nMinFilter; }
    uint32_t GetMagFilter() const override { return m_nMagFilter; }
    uint32_t GetMipFilter() const override { return m_nMipFilter; }

    STexture* GetCompanion() const { return m_pCompanion; }
    // Holds a reference of its own; the one held before is released.
    void SetCompanion(STexture* companion);
    bool IsFrame() const { return m_nFrameFlag != 0; }
    void SetFrame(bool frame) { m_nFrameFlag = frame ? 1 : 0; }

    uint32_t m_nMipCount = 5;  // stored; only cube textures answer GetMips with it
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nDepth = 1;
    uint32_t m_nReserved2 = 0;
    SPixelFormat m_nPixelFormat = 0;
    uint32_t m_nAddressU = 1;
    uint32_t m_nAddressV = 1;
    uint32_t m_nAddressW = 1;
    uint32_t m_nMinFilter = 2;
    uint32_t m_nMagFilter = 2;
    uint32_t m_nMipFilter = 2;
    std::vector<STextureData> m_Mips;  // level 0 first

protected:
    // One mip record: width, height, byte count and bytes.
    static void SerializeMip(SArchive& archive, STextureData& mip);
    // A record count read from a file, refused when the bytes left cannot hold that many records.
    static bool ReadRecordCount(SArchive& archive, uint32_t& count);
    void SerializeTexture(SArchive& archive);

    uint32_t m_nFrameFlag = 0;  // owned by an SAniTexture: never frees its data
    STexture* m_pCompanion = nullptr;
};

// A flip-book of textures.
class SAniTexture : public STexture {
    ZNV_DECLARE_CLASS(SAniTexture)
public:
    SAniTexture() = default;
    ~SAniTexture() override;

    void Serialize(SArchive& archive) override;
    // Logs a failed load; a finished one is passed on to every frame.
    void FileOverlapAsynComplete(const void* data, uint32_t result) override;
    // The frame to show now (engine time); at most one step per call. Null before loading or
    // without frames.
    STexture* GetCurrentFrame();

    const std::vector<STexture*>& GetFrames() const { return m_Frames; }
    // Takes one reference of frame.
    void AddFrame(STexture* frame);

    float m_fFrameRate = 30.0f;

private:
    void ReleaseFrames();

    std::vector<STexture*> m_Frames;
    float m_fLastSwitch = 0.0f;
    uint32_t m_nCurrent = 0;
};

// Six faces, each with its own mip chain; the texture's own mip list stays empty.
class SCubeMapTexture : public STexture {
    ZNV_DECLARE_CLASS(SCubeMapTexture)
public:
    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;
    uint32_t GetMips() const override { return m_nMipCount; }
    int IsDataReady() override;
    void FreeData() override;
    // The texels of one level of one face, or null.
    const void* GetFaceData(unsigned face, unsigned mip, unsigned& width, unsigned& height);

    std::vector<std::vector<STextureData>> m_Faces;
};

// An image the renderer draws into; its owner fills the fields before the renderer makes it.
class SRenderTargetTexture : public SBitmapMaterial {
    ZNV_DECLARE_CLASS(SRenderTargetTexture)
public:
    int IsDataReady() override { return 1; }
    uint32_t GetWidth() const override { return m_nWidth; }
    uint32_t GetHeight() const override { return m_nHeight; }
    SPixelFormat GetPixelFormat() const override { return m_nPixelFormat; }
    virtual int IsHasDepth() const { return m_nHasDepth; }

    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    SPixelFormat m_nPixelFormat = 0;
    uint32_t m_nOption = 0;
    int32_t m_nHasDepth = 0;
};

// A model view: the UI draws a live character into the quads that use this texture.
class SUiSceneNodeTexture : public SMaterial {
    ZNV_DECLARE_CLASS(SUiSceneNodeTexture)
public:
    int32_t m_nID = -1;  // the character shown
    // Camera offsets, radians.
    float m_fYaw = 0.0f;
    float m_fPitch = 0.0f;
    float m_fRoll = 0.0f;
    int32_t m_ClipRect[4] = {0, 0, 0, 0};  // left, top, right, bottom in screen pixels
    int32_t m_nClip = 0;
    float m_fZoom = 0.0f;
    // The mesh part whose box the camera frames; empty for the whole mesh.
    std::string m_strPartName;
    // Set: the character keeps the orientation the UI gave it instead of the identity.
    int32_t m_nHoldOrientation = 0;
    uint32_t m_nKeptValue = 0;
};
