// The glow sprites a scene draws over its light sources. The scene owns one, made through the
// effect part's creator it was handed when it was made; without one the scene draws no coronas.
#pragma once

class IRenderInterface;
class SOctreeSceneManager;
class SSceneNode;
class SViewport;

// Engine thread only.
class ISceneCorona {
public:
    virtual ~ISceneCorona() = default;
    // The scene is cleared: every corona and source goes.
    virtual void Clear() = 0;
    // A visible light with corona settings, once per frame.
    virtual void AddSource(SSceneNode* light) = 0;
    // The light leaves the scene: it is no longer a source.
    virtual void ForgetSource(SSceneNode* light) = 0;
    // Fades the coronas and builds their quads for the viewport's camera.
    virtual void Build(SOctreeSceneManager* scene, SViewport* viewport) = 0;
    virtual void Render(SOctreeSceneManager* scene, IRenderInterface* ri) = 0;
};

typedef ISceneCorona* (*SSceneCoronaCreator)();
