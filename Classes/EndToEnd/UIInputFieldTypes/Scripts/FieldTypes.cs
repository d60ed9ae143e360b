using ZolvaEngine;
using ZolvaEngine.UI;

// Gives the fields their content types and limit at start, and logs what each holds once the
// typing is over.
public class FieldTypes : MonoBehaviour
{
    public InputField integer;
    public InputField decimalNumber;
    public InputField alphanumeric;
    public InputField personName;
    public InputField email;
    public InputField limited;
    public InputField password;
    public int reportFrame = 42;

    void Start()
    {
        integer.contentType = InputField.ContentType.IntegerNumber;
        decimalNumber.contentType = InputField.ContentType.DecimalNumber;
        alphanumeric.contentType = InputField.ContentType.Alphanumeric;
        personName.contentType = InputField.ContentType.Name;
        email.contentType = InputField.ContentType.EmailAddress;
        limited.characterLimit = 4;
        password.contentType = InputField.ContentType.Password;
    }

    void Report(string name, InputField field)
    {
        Debug.Log("FieldTypes: " + name + " \"" + field.text + "\" " + field.contentType);
    }

    void Update()
    {
        if (Time.frameCount != reportFrame)
            return;
        Report("integer", integer);
        Report("decimal", decimalNumber);
        Report("alphanumeric", alphanumeric);
        Report("name", personName);
        Report("email", email);
        Report("limited", limited);
        Report("password", password);
    }
}
