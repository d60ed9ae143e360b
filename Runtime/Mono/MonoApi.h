/*
 * Declares the C functions through which the engine starts the managed runtime, looks up metadata,
 * invokes methods and handles objects. The usual path runs from a domain to an assembly, its
 * image, a class and then a method or field, with objects created in a domain and methods run
 * through mono_runtime_invoke. Some results belong to the caller and have a matching free
 * function, as with type names, attribute lists and GC handles. A thread has to be attached before
 * it works with managed objects.
 */
#pragma once

// The part of the managed runtime's embedding API the scripting layer uses, declared against the
// engine's opaque handle types. Only the layer's own sources include this file.
//
// The Boehm build of the runtime ships no headers of its own; these declarations follow the runtime's
// public C interface (version 6.8), whose symbols are plain C and stable across builds.

#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

// Incomplete on purpose: the engine only passes pointers to these around and cannot depend on
// their layout.
struct MonoMethodSignature;
struct MonoAssemblyName;
struct MonoTableInfo;
struct MonoVTable;

// Read directly from the runtime's memory, so the order and types of the fields must match its own
// layout. The data pointer covers dataSize bytes of encoded constructor arguments.
struct MonoCustomAttrEntry
{
    ScriptingMethod* ctor;
    uint32_t dataSize;
    const unsigned char* data;
};

// The array is declared with one entry but really holds numAttrs of them, so loops go by numAttrs
// and sizeof does not give the true size.
struct MonoCustomAttrInfo
{
    int numAttrs;
    int cached;
    ScriptingImage* image;
    MonoCustomAttrEntry attrs[1];
};

using mono_bool = int32_t;
using MonoFunc = void (*)(void* data, void* userData);

// Table numbers and columns of the standard CLI metadata format. A GenericParam row has four
// columns, and column 2 names the type or method that owns the parameter.
enum
{
    kMonoTableTypeDef = 0x02,
    kMonoTableGenericParam = 0x2a,
    kMonoGenericParamOwner = 2,
    kMonoGenericParamColumns = 4
};

// C linkage keeps the names as the runtime exports them. The linker matches names only, so a wrong
// parameter type here would go unnoticed until the call misbehaves.
extern "C"
{
    // Returns the root domain. The runtime cannot be started again in the same process after
    // mono_jit_cleanup.
    ScriptingDomain* mono_jit_init_version(const char* rootDomainName, const char* runtimeVersion);
    void mono_jit_cleanup(ScriptingDomain* domain);
    void mono_jit_parse_options(int argc, char* argv[]);
    void mono_config_parse(const char* filename);
    void mono_config_parse_memory(const char* buffer);
    // Has to be set before the runtime is initialised, because the core library is already looked
    // up during start-up.
    void mono_set_assemblies_path(const char* path);
    // The name has the form Namespace.Class::Method, and the native function must match the
    // managed declaration's signature.
    void mono_add_internal_call(const char* name, const void* method);

    ScriptingImage* mono_get_corlib(void);
    ScriptingClass* mono_get_object_class(void);
    ScriptingDomain* mono_domain_get(void);
    ScriptingAssembly* mono_domain_assembly_open(ScriptingDomain* domain, const char* name);
    ScriptingImage* mono_assembly_get_image(ScriptingAssembly* assembly);
    MonoAssemblyName* mono_assembly_name_new(const char* name);
    void mono_assembly_name_free(MonoAssemblyName* name);
    // Finds an assembly that is already loaded and gives null otherwise; it does not load one.
    ScriptingAssembly* mono_assembly_loaded(MonoAssemblyName* name);
    void mono_assembly_foreach(MonoFunc func, void* userData);
    const char* mono_image_get_name(ScriptingImage* image);
    int mono_image_get_table_rows(ScriptingImage* image, int tableId);
    const MonoTableInfo* mono_image_get_table_info(ScriptingImage* image, int tableId);
    int mono_table_info_get_rows(const MonoTableInfo* table);
    // The index counts from 0, while tokens count rows from 1: index 0 of the TypeDef table is
    // token 0x02000001. The result buffer needs room for resultSize columns, four for
    // GenericParam.
    void mono_metadata_decode_row(const MonoTableInfo* table, int index, uint32_t* result, int resultSize);

    ScriptingClass* mono_class_get(ScriptingImage* image, uint32_t typeToken);
    ScriptingClass* mono_class_from_name(ScriptingImage* image, const char* nameSpace, const char* name);
    const char* mono_class_get_name(ScriptingClass* klass);
    const char* mono_class_get_namespace(ScriptingClass* klass);
    ScriptingImage* mono_class_get_image(ScriptingClass* klass);
    ScriptingClass* mono_class_get_parent(ScriptingClass* klass);
    // Interfaces count as base types only if checkInterfaces is non-zero.
    mono_bool mono_class_is_subclass_of(ScriptingClass* klass, ScriptingClass* other, mono_bool checkInterfaces);
    mono_bool mono_class_is_valuetype(ScriptingClass* klass);
    mono_bool mono_class_is_enum(ScriptingClass* klass);
    uint32_t mono_class_get_flags(ScriptingClass* klass);
    uint32_t mono_class_get_type_token(ScriptingClass* klass);
    // Includes the object header, even for a value type, so it is larger than the unboxed value.
    int32_t mono_class_instance_size(ScriptingClass* klass);
    int32_t mono_array_element_size(ScriptingClass* arrayClass);
    int mono_class_get_rank(ScriptingClass* klass);
    ScriptingClass* mono_class_get_element_class(ScriptingClass* klass);
    ScriptingType* mono_class_get_type(ScriptingClass* klass);
    ScriptingType* mono_class_enum_basetype(ScriptingClass* klass);
    ScriptingClass* mono_class_from_mono_type(ScriptingType* type);
    ScriptingClass* mono_array_class_get(ScriptingClass* elementClass, uint32_t rank);
    // The iterator starts as a null pointer passed by address; repeated calls walk the methods
    // until null is returned. Fields and signature parameters are walked the same way.
    ScriptingMethod* mono_class_get_methods(ScriptingClass* klass, void** iterator);
    ScriptingField* mono_class_get_fields(ScriptingClass* klass, void** iterator);
    ScriptingField* mono_class_get_field_from_name(ScriptingClass* klass, const char* name);
    // Static data belongs to a class within one domain, hence both arguments.
    MonoVTable* mono_class_vtable(ScriptingDomain* domain, ScriptingClass* klass);
    // Exported by the runtime without a public declaration; reading static data through it runs no
    // class constructor, unlike mono_field_static_get_value.
    void* mono_vtable_get_static_field_data(MonoVTable* vtable);

    ScriptingObject* mono_type_get_object(ScriptingDomain* domain, ScriptingType* type);
    ScriptingType* mono_reflection_type_get_type(ScriptingObject* reflectionType);
    int mono_type_get_type(ScriptingType* type);
    // The caller owns the returned text and gives it back through mono_free, not the C library's
    // free.
    char* mono_type_get_name(ScriptingType* type);
    void mono_free(void* pointer);

    // Null when there are no attributes; otherwise the list is released with
    // mono_custom_attrs_free.
    MonoCustomAttrInfo* mono_custom_attrs_from_class(ScriptingClass* klass);
    MonoCustomAttrInfo* mono_custom_attrs_from_method(ScriptingMethod* method);
    MonoCustomAttrInfo* mono_custom_attrs_from_field(ScriptingClass* klass, ScriptingField* field);
    mono_bool mono_custom_attrs_has_attr(MonoCustomAttrInfo* info, ScriptingClass* attributeClass);
    void mono_custom_attrs_free(MonoCustomAttrInfo* info);

    const char* mono_method_get_name(ScriptingMethod* method);
    ScriptingClass* mono_method_get_class(ScriptingMethod* method);
    uint32_t mono_method_get_flags(ScriptingMethod* method, uint32_t* implFlags);
    uint32_t mono_method_get_token(ScriptingMethod* method);
    MonoMethodSignature* mono_method_signature(ScriptingMethod* method);
    uint32_t mono_signature_get_param_count(MonoMethodSignature* signature);
    ScriptingType* mono_signature_get_params(MonoMethodSignature* signature, void** iterator);
    ScriptingType* mono_signature_get_return_type(MonoMethodSignature* signature);
    // Needed before invoking a virtual or interface method, because mono_runtime_invoke runs
    // exactly the method it is given.
    ScriptingMethod* mono_object_get_virtual_method(ScriptingObject* object, ScriptingMethod* method);
    // Reference arguments are passed as the object pointer, value types as the address of the
    // value, and a value type result comes back boxed. With a non-null exception pointer, a thrown
    // exception is stored there and the result is not meaningful.
    ScriptingObject* mono_runtime_invoke(ScriptingMethod* method, void* object, void** params, ScriptingObject** exception);

    const char* mono_field_get_name(ScriptingField* field);
    ScriptingType* mono_field_get_type(ScriptingField* field);
    ScriptingClass* mono_field_get_parent(ScriptingField* field);
    uint32_t mono_field_get_flags(ScriptingField* field);
    // Counted from the start of the object, header included; for an unboxed value the header size
    // has to be subtracted.
    uint32_t mono_field_get_offset(ScriptingField* field);

    // Allocates zeroed memory without running a constructor.
    ScriptingObject* mono_object_new(ScriptingDomain* domain, ScriptingClass* klass);
    ScriptingClass* mono_object_get_class(ScriptingObject* object);
    ScriptingString* mono_string_new(ScriptingDomain* domain, const char* text);
    // The length counts UTF-8 bytes, whereas mono_string_length counts UTF-16 units: "né" is 3
    // bytes here and has length 2 there.
    ScriptingString* mono_string_new_len(ScriptingDomain* domain, const char* text, unsigned int length);
    // Points into the string object itself, so it is valid only while that object is alive.
    uint16_t* mono_string_chars(ScriptingString* string);
    int mono_string_length(ScriptingString* string);
    // Takes the class of the elements, not the array class.
    ScriptingArray* mono_array_new(ScriptingDomain* domain, ScriptingClass* elementClass, uintptr_t length);
    uintptr_t mono_array_length(ScriptingArray* array);

    // The object stays reachable until the handle is freed; a non-zero pinned also keeps it from
    // being moved. Native memory the collector does not scan needs such a handle to hold an
    // object.
    uint32_t mono_gchandle_new(ScriptingObject* object, mono_bool pinned);
    ScriptingObject* mono_gchandle_get_target(uint32_t handle);
    void mono_gchandle_free(uint32_t handle);
    void mono_gc_collect(int generation);
    int mono_gc_max_generation(void);

    ScriptingException* mono_exception_from_name_msg(ScriptingImage* image, const char* nameSpace, const char* name, const char* message);
    // The exception is raised when the running internal call returns to managed code, so the
    // native code after this call still runs. With overwrite zero, an exception already pending is
    // kept.
    mono_bool mono_runtime_set_pending_exception(ScriptingException* exception, mono_bool overwrite);

    ScriptingThread* mono_thread_current(void);
    // Attaching a thread that is already attached returns its existing managed thread.
    ScriptingThread* mono_thread_attach(ScriptingDomain* domain);
    void mono_thread_detach(ScriptingThread* thread);
}
